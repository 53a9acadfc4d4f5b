// Precompiled into every test target besides cmake/Precompiled.h.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if __has_include(<QTest>)
#include <QSignalSpy>
#include <QTest>
#endif
