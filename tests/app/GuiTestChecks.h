#pragma once

// Included ahead of every source of a GUI test program. QtTest's checks
// report to QtTest's own log, which a GoogleTest program never reads: a
// failed QTRY_COMPARE would only return from the test, which then passed.
// These report to GoogleTest, with the same waiting.

#include <QTest>
#include <gtest/gtest.h>

#undef QVERIFY
#undef QCOMPARE
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE

#define QVERIFY(expr) ASSERT_TRUE(expr)
#define QCOMPARE(actual, expected) ASSERT_EQ(actual, expected)
#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                                              \
    do {                                                                                                     \
        static_cast<void>(QTest::qWaitFor([&] { return static_cast<bool>(expr); }, timeout));                \
        ASSERT_TRUE(expr) << "still false after " << (timeout) << " ms";                                     \
    } while (false)
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 5000)
#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                                 \
    do {                                                                                                     \
        static_cast<void>(QTest::qWaitFor([&] { return (actual) == (expected); }, timeout));                 \
        ASSERT_EQ(actual, expected) << "still different after " << (timeout) << " ms";                       \
    } while (false)
#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)
