#pragma once
// What a chain service said about a transaction, as the status queries of every chain
// client read its answer. Only what the service reported counts: an answer that cannot be
// read as one of the first three (no answer, an error status, text that is not JSON, the
// service's error, a field of the wrong form or length) is NoAnswer, so a transaction
// that is still pending is never taken for a failed one.
enum class TTxStatus {
    Succeeded,    // included, and the service reports it succeeded
    Failed,       // included, and the service reports it failed
    NotIncluded,  // the service answered and does not report it as included (yet)
    NoAnswer,     // the request failed, or its answer did not say
};
