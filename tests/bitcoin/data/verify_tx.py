#!/usr/bin/python3
"""Independent check of a signed P2SH-P2WPKH transaction, used by the fake explorer.

Reads one JSON object from the file named on the command line:
  {"tx": "<hex>", "pubkey": "<33-byte hex>", "prevouts": {"<txid>:<n>": satoshi, ...}}
An empty or missing "pubkey" takes the key of the first input's witness (every input must
then carry that same key).
Parses the transaction with python3-bitcoinlib, recomputes every input's BIP143
signature hash (SIGHASH_ALL) with bitcoinlib and verifies the signature with
python3-ecdsa. Checks the witness shape, the input script, strict DER, low s.
Prints a JSON object {"ok": true, "txid": ..., "fee": ..., "outputs": [[value, script], ...]}
or {"ok": false, "error": "..."}; the exit status is 0 in both cases.
"""
import json
import sys

import ecdsa
from bitcoin.core import CTransaction, Hash160, b2lx, b2x, x
from bitcoin.core.script import CScript, SIGHASH_ALL, SIGVERSION_WITNESS_V0, SignatureHash

ORDER = ecdsa.SECP256k1.order


def strict_der(sig):
    """(r, s) of a strictly minimal DER SEQUENCE of two positive INTEGERs, else raise."""
    if len(sig) < 8 or sig[0] != 0x30 or sig[1] != len(sig) - 2:
        raise ValueError("bad DER sequence")
    def integer(pos):
        if sig[pos] != 0x02:
            raise ValueError("bad DER integer tag")
        n = sig[pos + 1]
        body = sig[pos + 2:pos + 2 + n]
        if n == 0 or len(body) != n or body[0] & 0x80:
            raise ValueError("bad DER integer")
        if n > 1 and body[0] == 0 and not body[1] & 0x80:
            raise ValueError("DER integer not minimal")
        return int.from_bytes(body, "big"), pos + 2 + n
    r, pos = integer(2)
    s, pos = integer(pos)
    if pos != len(sig):
        raise ValueError("trailing bytes in DER")
    return r, s


def check(request):
    raw = x(request["tx"])
    if len(raw) < 6 or raw[4] != 0 or raw[5] != 1:
        raise ValueError("no segwit marker and flag")
    tx = CTransaction.deserialize(raw)
    if b2x(tx.serialize()) != request["tx"]:
        raise ValueError("transaction does not re-serialise to the same bytes")
    if request.get("pubkey"):
        pub = x(request["pubkey"])
    else:
        if not tx.wit.vtxinwit or len(tx.wit.vtxinwit[0].scriptWitness.stack) != 2:
            raise ValueError("no public key in the first input's witness")
        pub = tx.wit.vtxinwit[0].scriptWitness.stack[1]
    vk = ecdsa.VerifyingKey.from_string(pub, curve=ecdsa.SECP256k1)
    redeem = b"\x00\x14" + Hash160(pub)
    script_code = CScript(b"\x76\xa9\x14" + Hash160(pub) + b"\x88\xac")
    total_in = 0
    for i, txin in enumerate(tx.vin):
        key = "%s:%d" % (b2lx(txin.prevout.hash), txin.prevout.n)
        if key not in request["prevouts"]:
            raise ValueError("input %d spends an unknown output %s" % (i, key))
        amount = request["prevouts"][key]
        total_in += amount
        if bytes(txin.scriptSig) != bytes([len(redeem)]) + redeem:
            raise ValueError("input %d: input script is not the redeem script push" % i)
        stack = tx.wit.vtxinwit[i].scriptWitness.stack
        if len(stack) != 2 or stack[1] != pub:
            raise ValueError("input %d: witness is not [signature, public key]" % i)
        sig = stack[0]
        if len(sig) > 73 or sig[-1] != SIGHASH_ALL:
            raise ValueError("input %d: signature length or hash type" % i)
        r, s = strict_der(sig[:-1])
        if s > ORDER // 2:
            raise ValueError("input %d: high s" % i)
        digest = SignatureHash(script_code, tx, i, SIGHASH_ALL, amount=amount, sigversion=SIGVERSION_WITNESS_V0)
        try:
            valid = vk.verify_digest((r, s), digest, sigdecode=lambda sig_rs, order: sig_rs)
        except ecdsa.BadSignatureError:
            valid = False
        if not valid:
            raise ValueError("input %d: signature does not verify" % i)
    total_out = sum(out.nValue for out in tx.vout)
    return {"ok": True, "txid": b2lx(tx.GetTxid()), "fee": total_in - total_out,
            "outputs": [[out.nValue, b2x(out.scriptPubKey)] for out in tx.vout], "inputs": len(tx.vin)}


def main():
    with open(sys.argv[1]) as f:
        request = json.load(f)
    try:
        result = check(request)
    except Exception as e:  # any failure is a refusal of the transaction
        result = {"ok": False, "error": str(e)}
    print(json.dumps(result))


if __name__ == "__main__":
    main()
