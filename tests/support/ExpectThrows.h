#pragma once
// Expects f to throw an exception of type E whose message is exactly `message`; any other
// outcome is a test failure that names what happened instead.
#include <gtest/gtest.h>

#include <exception>
#include <functional>

template <typename E>
void ExpectThrows(const std::function<void()>& f, const char* message) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const E& e) {
        EXPECT_STREQ(message, e.what());
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong exception kind: " << e.what() << " expected: " << message;
    }
}
