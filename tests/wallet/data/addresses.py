#!/usr/bin/python3
"""Independent addresses of per-chain keys, for the "All Addresses" test.

usage: addresses.py BTC_KEY ETH_KEY SOL_KEY BNB_KEY   (64 hex digits each)

Bitcoin: P2SH-P2WPKH (python3-ecdsa compressed key, pycryptodome RIPEMD-160, hashlib
SHA-256, python3-base58 Base58Check with version 5). Ethereum and BNB Smart Chain:
python3-ecdsa public key, pycryptodome Keccak-256, EIP-55 checksum. Solana: python3-nacl
Ed25519 key from the seed, python3-base58. Prints the four addresses, one a line.
"""
import hashlib
import sys

import base58
import nacl.signing
from Cryptodome.Hash import RIPEMD160, keccak
from ecdsa import SECP256k1, SigningKey


def btc(key):
    point = SigningKey.from_string(bytes.fromhex(key), curve=SECP256k1).get_verifying_key()
    pub = point.to_string("compressed")
    h160 = RIPEMD160.new(hashlib.sha256(pub).digest()).digest()
    script = b"\x00\x14" + h160
    script_hash = RIPEMD160.new(hashlib.sha256(script).digest()).digest()
    return base58.b58encode_check(b"\x05" + script_hash).decode()


def evm(key):
    pub = SigningKey.from_string(bytes.fromhex(key), curve=SECP256k1).get_verifying_key().to_string()
    h = keccak.new(digest_bits=256)
    h.update(pub)
    plain = h.digest()[-20:].hex()
    h = keccak.new(digest_bits=256)
    h.update(plain.encode())
    digest = h.hexdigest()
    return "0x" + "".join(c.upper() if c.isalpha() and int(digest[i], 16) >= 8 else c for i, c in enumerate(plain))


def sol(key):
    verify = nacl.signing.SigningKey(bytes.fromhex(key)).verify_key
    return base58.b58encode(bytes(verify)).decode()


if __name__ == "__main__":
    btc_key, eth_key, sol_key, bnb_key = sys.argv[1:5]
    print(btc(btc_key))
    print(evm(eth_key))
    print(sol(sol_key))
    print(evm(bnb_key))
