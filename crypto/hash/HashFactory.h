#pragma once
// Creation of the system's hash objects. Every object is returned uninitialised.
#include "crypto/hash/HashFramework.h"

class IHMAC;

class THashFactory {
public:
    class TCrypto {
    public:
        static IHashPtr CreateSHA2_256();
        static IHashPtr CreateRIPEMD160();
        static IHashPtr CreateKeccak_256();
    };
    class THMAC {
    public:
        // hash itself when it already is an HMAC (key ignored); otherwise a new HMAC over
        // hash (shared, not cloned) with a copy of key.
        static std::shared_ptr<IHMAC> CreateHMAC(const IHashPtr& hash, const TBytes& key = {});
    };
};
