#!/usr/bin/python3
"""Independent decoder of a signed EVM transaction for the client tests.

usage: decode_tx.py SIGNED_HEX [PRIVATE_KEY_HEX]

python3-rlp decodes the fields, pycryptodome's Keccak-256 hashes the signing payload and
python3-ecdsa recovers the sender's public key from r, s and the recovery id and checks
the signature. Prints one JSON object: the fields (integers as decimal texts, byte fields
as lower-case hex), "from" (the recovered sender), "keyAddress" (the address of the given
private key; absent without one), "lowS", "verified", "canonical" (no integer field with leading zeros) and
"hash" (the transaction hash: "0x" + Keccak-256 of the signed bytes, lower-case hex).
"""
import json
import sys

import rlp
from Cryptodome.Hash import keccak
from ecdsa import SECP256k1, SigningKey, VerifyingKey
from ecdsa.util import sigdecode_string

N = SECP256k1.order


def k256(data):
    h = keccak.new(digest_bits=256)
    h.update(data)
    return h.digest()


def num(b):
    return int.from_bytes(b, "big")


def address_of(public64):
    return "0x" + k256(public64)[-20:].hex()


def main():
    text = sys.argv[1]
    raw = bytes.fromhex(text[2:] if text[:2].lower() == "0x" else text)
    out = {}
    if raw[0] == 2:
        fields = rlp.decode(raw[1:])
        chain_id, nonce, tip, max_fee, gas, to, value, data, access, v, r, s = fields
        payload = b"\x02" + rlp.encode(fields[:9])
        rec = num(v)
        ints = [chain_id, nonce, tip, max_fee, gas, value, v, r, s]
        out.update(type=2, chainId=str(num(chain_id)), nonce=str(num(nonce)), maxPriorityFee=str(num(tip)),
                   maxFee=str(num(max_fee)), gasLimit=str(num(gas)), accessListLength=len(access))
    else:
        fields = rlp.decode(raw)
        nonce, gas_price, gas, to, value, data, v, r, s = fields
        big_v = num(v)
        chain_id = (big_v - 35) // 2
        rec = big_v - 35 - 2 * chain_id
        payload = rlp.encode([nonce, gas_price, gas, to, value, data, chain_id, 0, 0])
        ints = [nonce, gas_price, gas, value, v, r, s]
        out.update(type=0, chainId=str(chain_id), nonce=str(num(nonce)), gasPrice=str(num(gas_price)),
                   gasLimit=str(num(gas)))
    out.update(to="0x" + to.hex(), value=str(num(value)), data="0x" + data.hex(), v=str(num(v)), recId=rec)
    digest = k256(payload)
    sig = num(r).to_bytes(32, "big") + num(s).to_bytes(32, "big")
    candidates = VerifyingKey.from_public_key_recovery_with_digest(sig, digest, SECP256k1,
                                                                   sigdecode=sigdecode_string)
    recovered = None
    if len(sys.argv) > 2:
        key = SigningKey.from_string(bytes.fromhex(sys.argv[2]), curve=SECP256k1)
        out["keyAddress"] = address_of(key.get_verifying_key().to_string())
    # ecdsa lists the candidate of the even R first, which is recovery id 0.
    if rec in (0, 1) and rec < len(candidates):
        recovered = candidates[rec].to_string()
    out["from"] = address_of(recovered) if recovered else ""
    out["verified"] = bool(recovered) and VerifyingKey.from_string(recovered, curve=SECP256k1).verify_digest(
        sig, digest, sigdecode=sigdecode_string)
    out["lowS"] = num(s) <= N // 2
    out["canonical"] = all(len(b) == 0 or b[0] != 0 for b in ints)
    out["hash"] = "0x" + k256(raw).hex()
    print(json.dumps(out))


if __name__ == "__main__":
    main()
