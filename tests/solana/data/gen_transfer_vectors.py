#!/usr/bin/python3
# Writes transfer_vectors.txt: Solana key pairs, transfer messages and signed
# transactions made by python3-nacl (Ed25519) and python3-base58, with the legacy message
# laid out here byte by byte, as an independent reference for the Solana support.
# Regenerate with:  /usr/bin/python3 gen_transfer_vectors.py > transfer_vectors.txt
# Line format: seed (hex), public key (hex), address, secret key (Base58), receiver,
# lamports (decimal), blockhash, message (hex), transaction (hex).
import hashlib
import random
import struct

import base58
from nacl.signing import SigningKey

rng = random.Random(8101)


def b58(data):
    return base58.b58encode(data).decode()


def message(sender, receiver, lamports, blockhash):
    data = struct.pack("<IQ", 2, lamports)
    out = bytes([1, 0, 1, 3]) + sender + receiver + bytes(32) + blockhash
    out += bytes([1, 2, 2, 0, 1, len(data)]) + data
    assert len(out) == 150
    return out


def seed_with_leading_zero_public_key():
    i = 0
    while True:
        seed = hashlib.sha256(b"zero %d" % i).digest()
        if bytes(SigningKey(seed).verify_key)[0] == 0:
            return seed
        i += 1


cases = [
    (bytes(range(1, 33)), bytes(rng.randrange(256) for _ in range(32)), 1),
    (bytes.fromhex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"),
     bytes(rng.randrange(256) for _ in range(32)), 1500000000),
    (seed_with_leading_zero_public_key(), bytes(rng.randrange(256) for _ in range(32)), 2**64 - 1),
    (bytes(rng.randrange(256) for _ in range(32)), bytes(2) + bytes(rng.randrange(256) for _ in range(30)), 0),
]
cases += [(bytes(rng.randrange(256) for _ in range(32)), bytes(rng.randrange(256) for _ in range(32)),
           rng.randrange(2**64)) for _ in range(4)]

print("# seed pubkey address secret receiver lamports blockhash message transaction (gen_transfer_vectors.py)")
for seed, receiver, lamports in cases:
    key = SigningKey(seed)
    public = bytes(key.verify_key)
    blockhash = bytes(rng.randrange(256) for _ in range(32))
    msg = message(public, receiver, lamports, blockhash)
    signature = key.sign(msg).signature
    tx = bytes([1]) + signature + msg
    assert len(tx) == 215
    print(seed.hex(), public.hex(), b58(public), b58(seed + public), b58(receiver), lamports,
          b58(blockhash), msg.hex(), tx.hex())
