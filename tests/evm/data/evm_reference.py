#!/usr/bin/python3
"""Independent reference for the transaction tests: python3-rlp encodes, pycryptodome's
Keccak-256 hashes, python3-ecdsa signs with its RFC 6979 nonce and low S; the recovery
id is found by recovering the public key (SEC 1, 4.1.6) and comparing it with the
signer's. Prints one case per line:

  kind chainId nonce fee1 fee2 gasLimit to value data key signed recovered

kind is "legacy" (fee1 = gasPrice, fee2 = "-") or "type2" (fee1 = maxPriorityFee,
fee2 = maxFee); amounts are decimal; data "-" means empty; recovered is "ok" when the
public key recovered from the signed transaction equals the signer's.
"""
import hashlib
import random
import sys

import ecdsa
import rlp
from Cryptodome.Hash import keccak
from ecdsa.ellipticcurve import Point
from ecdsa.util import sigencode_strings_canonize

CURVE = ecdsa.SECP256k1
N = CURVE.order
P = CURVE.curve.p()
G = CURVE.generator


def keccak256(data):
    h = keccak.new(digest_bits=256)
    h.update(data)
    return h.digest()


def recover(digest, r, s, rec):
    x = r
    y2 = (pow(x, 3, P) + 7) % P
    y = pow(y2, (P + 1) // 4, P)
    if y % 2 != rec:
        y = P - y
    R = Point(CURVE.curve, x, y, N)
    e = int.from_bytes(digest, "big")
    rinv = pow(r, -1, N)
    Q = R * ((s * rinv) % N) + G * ((-e * rinv) % N)
    return (Q.x(), Q.y())


def sign(key, digest):
    sk = ecdsa.SigningKey.from_string(key, curve=CURVE)
    rb, sb = sk.sign_digest_deterministic(digest, hashfunc=hashlib.sha256, sigencode=sigencode_strings_canonize)
    r, s = int.from_bytes(rb, "big"), int.from_bytes(sb, "big")
    assert s <= N // 2
    pub = sk.get_verifying_key().pubkey.point
    recs = [rec for rec in (0, 1) if recover(digest, r, s, rec) == (pub.x(), pub.y())]
    assert len(recs) == 1
    return r, s, recs[0], (pub.x(), pub.y())


def legacy(chain_id, nonce, gas_price, gas, to, value, data, key):
    fields = [nonce, gas_price, gas, to, value, data]
    digest = keccak256(rlp.encode(fields + [chain_id, 0, 0]))
    r, s, rec, pub = sign(key, digest)
    v = rec + chain_id * 2 + 35
    signed = rlp.encode(fields + [v, r, s])
    # Recover from the decoded transaction, as a node would.
    d = rlp.decode(signed)
    v2, r2, s2 = (int.from_bytes(b, "big") for b in d[6:9])
    chain2 = (v2 - 35) // 2
    digest2 = keccak256(rlp.encode(list(d[:6]) + [chain2, 0, 0]))
    ok = recover(digest2, r2, s2, v2 - 35 - 2 * chain2) == pub
    return signed, ok


def type2(chain_id, nonce, prio, max_fee, gas, to, value, data, key):
    fields = [chain_id, nonce, prio, max_fee, gas, to, value, data, []]
    digest = keccak256(b"\x02" + rlp.encode(fields))
    r, s, rec, pub = sign(key, digest)
    signed = b"\x02" + rlp.encode(fields + [rec, r, s])
    d = rlp.decode(signed[1:])
    rec2, r2, s2 = (int.from_bytes(b, "big") for b in d[9:12])
    digest2 = keccak256(b"\x02" + rlp.encode(list(d[:9])))
    ok = recover(digest2, r2, s2, rec2) == pub
    return signed, ok


def amount(rnd):
    kind = rnd.randrange(6)
    if kind == 0:
        return 0
    if kind == 1:
        return rnd.randrange(1, 0x80)
    if kind == 2:
        return rnd.randrange(0x80, 1 << 16)
    if kind == 3:
        return rnd.randrange(1 << 64)
    if kind == 4:
        return (1 << 256) - 1
    return rnd.randrange(1 << 200)


def main():
    rnd = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 15)
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    chains = [1, 56, 5, 97, 1 << 32, (1 << 60) + 3]
    for kind in ("legacy", "type2"):
        for i in range(count):
            chain_id = chains[i % len(chains)]
            key_int = [1, N - 1][i] if i < 2 else rnd.randrange(1, N)
            key = key_int.to_bytes(32, "big")
            to = bytes(rnd.randrange(256) for _ in range(20))
            data = bytes(rnd.randrange(256) for _ in range(rnd.choice([0, 0, 1, 4, 36, 68, 200])))
            nonce, value, gas = amount(rnd), amount(rnd), amount(rnd)
            fee1, fee2 = amount(rnd), amount(rnd)
            if kind == "legacy":
                signed, ok = legacy(chain_id, nonce, fee1, gas, to, value, data, key)
                fee2_text = "-"
            else:
                signed, ok = type2(chain_id, nonce, fee1, fee2, gas, to, value, data, key)
                fee2_text = str(fee2)
            print(kind, chain_id, nonce, fee1, fee2_text, gas, "0x" + to.hex(), value,
                  "0x" + data.hex() if data else "-", key.hex(), "0x" + signed.hex(), "ok" if ok else "bad")


if __name__ == "__main__":
    main()
