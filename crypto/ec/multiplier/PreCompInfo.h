#pragma once
// Records that multipliers and validity checks cache on a point, and the callback
// through which a curve builds or reuses such a record under its lock.
#include <memory>

// Marker base of every record kept in a point's precomputation map.
class IPreCompInfo {
public:
    virtual ~IPreCompInfo() = default;
};

// Builds the record to keep under one name: given the record stored so far (nullptr
// when there is none) it returns that record when it is good enough, else a new one.
class IPreCompCallback {
public:
    virtual ~IPreCompCallback() = default;
    virtual std::shared_ptr<IPreCompInfo> Precompute(const std::shared_ptr<IPreCompInfo>& existing) = 0;
};
