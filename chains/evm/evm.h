#pragma once
// Result and error values of the EVM code, and the amount constant Infinite.
//
// An operation that can fail without raising returns an IResultPtr<T>: the value and,
// on failure, an error (IErrorPtr) with its message. Results and errors are shared,
// immutable objects.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "chains/evm/BigAmount.h"

namespace evm {

class IError {
public:
    virtual ~IError() = default;
    virtual std::string Message() const = 0;
};
using IErrorPtr = std::shared_ptr<IError>;

class TError : public IError {
public:
    explicit TError(std::string message) : FMessage(std::move(message)) {}
    // printf-style format with at least one argument, formatted once here.
    // Arguments are numbers and C strings (pass std::string as .c_str()).
    template <typename A, typename... Args>
    TError(const char* format, A arg, Args... args) : FMessage(Format(format, arg, args...)) {
        static_assert(((std::is_arithmetic_v<A> || std::is_pointer_v<A>)&&... &&
                       (std::is_arithmetic_v<Args> || std::is_pointer_v<Args>)),
                      "TError: printf arguments must be numbers or C strings");
    }

    std::string Message() const override { return FMessage; }

private:
    template <typename... Args>
    static std::string Format(const char* format, Args... args) {
        const int n = std::snprintf(nullptr, 0, format, args...);
        if (n <= 0) return std::string();
        std::string out(static_cast<size_t>(n) + 1, '\0');
        std::snprintf(out.data(), out.size(), format, args...);
        out.resize(static_cast<size_t>(n));
        return out;
    }

    std::string FMessage;
};

template <typename T>
class IResult {
public:
    using TValueProc = std::function<void(const T&)>;
    using TErrorProc = std::function<void(const IErrorPtr&)>;
    using TIntoProc = std::function<void(const T&, const IErrorPtr&)>;

    virtual ~IResult() = default;
    virtual const T& Value() const = 0;
    virtual IErrorPtr Error() const = 0;
    virtual bool isOk() const = 0;
    virtual bool isErr() const = 0;
    // Call proc with the value when ok (with the error when failed); return this result.
    virtual std::shared_ptr<IResult<T>> ifOk(const TValueProc& proc) = 0;
    virtual std::shared_ptr<IResult<T>> ifErr(const TErrorProc& proc) = 0;
    // As ifOk and ifErr, returning nothing.
    virtual void Else(const TValueProc& proc) = 0;
    virtual void Else(const TErrorProc& proc) = 0;
    // Call proc with the value and the error (absent on success), always.
    virtual void into(const TIntoProc& proc) = 0;
};
template <typename T>
using IResultPtr = std::shared_ptr<IResult<T>>;

template <typename T>
class TResult : public IResult<T>, public std::enable_shared_from_this<TResult<T>> {
public:
    using typename IResult<T>::TValueProc;
    using typename IResult<T>::TErrorProc;
    using typename IResult<T>::TIntoProc;

    TResult(T value, IErrorPtr error) : FValue(std::move(value)), FError(std::move(error)) {}

    static IResultPtr<T> Ok(T value) { return std::make_shared<TResult<T>>(std::move(value), nullptr); }
    // An absent error becomes "an unknown error occurred".
    static IResultPtr<T> Err(T defaultValue, IErrorPtr error) {
        if (!error) error = std::make_shared<TError>(std::string("an unknown error occurred"));
        return std::make_shared<TResult<T>>(std::move(defaultValue), std::move(error));
    }
    static IResultPtr<T> Err(T defaultValue, const std::string& message) {
        return Err(std::move(defaultValue), std::make_shared<TError>(message));
    }

    const T& Value() const override { return FValue; }
    IErrorPtr Error() const override { return FError; }
    bool isErr() const override { return FError != nullptr; }
    bool isOk() const override { return !isErr(); }
    IResultPtr<T> ifOk(const TValueProc& proc) override {
        if (isOk()) proc(FValue);
        return this->shared_from_this();
    }
    IResultPtr<T> ifErr(const TErrorProc& proc) override {
        if (isErr()) proc(FError);
        return this->shared_from_this();
    }
    void Else(const TValueProc& proc) override {
        if (isOk()) proc(FValue);
    }
    void Else(const TErrorProc& proc) override {
        if (isErr()) proc(FError);
    }
    void into(const TIntoProc& proc) override { proc(FValue, FError); }

private:
    T FValue;
    IErrorPtr FError;
};

// 2^256 - 1, the largest EVM word.
inline TBigAmount Infinite() { return TBigAmount::Infinite(); }

}  // namespace evm
