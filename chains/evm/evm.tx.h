#pragma once
// Signed EVM transactions: legacy with EIP-155 replay protection (BNB Smart Chain) and
// EIP-1559 type 2 (Ethereum). Both return "0x" followed by upper-case hex digits.
//
// Every signature is deterministic (RFC 6979), so the same key and fields always give the
// same text. The receiver must be "0x" followed by 40 hex digits: anything else is refused
// with an error result before anything is signed (an empty or malformed receiver would
// otherwise sign a contract creation or an unusable transaction).
#include <cstdint>
#include <string>

#include "chains/evm/BigAmount.h"
#include "chains/evm/evm.h"
#include "chains/evm/evm.types.h"

namespace evm {

// RLP [nonce, gasPrice, gasLimit, to, value, data, v, r, s] with v = rec + chainId*2 + 35.
// An RLP error or a bad receiver gives an error result with the empty text; a key outside
// the group or an overflow of chainId*2 + 35 raises.
IResultPtr<std::string> signTransactionLegacy(uint64_t chainId, const TBigAmount& nonce, const TPrivateKey& from,
                                              const TAddress& to, const TBigAmount& value, const std::string& data,
                                              const TBigAmount& gasPrice, const TBigAmount& gasLimit);

// 0x02 ‖ RLP [chainId, nonce, maxPriorityFee, maxFee, gasLimit, to, value, data, [], v, r,
// s] with v = rec (0 or 1). Errors as above.
IResultPtr<std::string> signTransactionType2(uint64_t chainId, const TBigAmount& nonce, const TPrivateKey& from,
                                             const TAddress& to, const TBigAmount& value, const std::string& data,
                                             const TBigAmount& maxPriorityFee, const TBigAmount& maxFee,
                                             const TBigAmount& gasLimit);

}  // namespace evm
