#pragma once

#include "ui/QtRuntime.h"

#include <QApplication>

#include <gtest/gtest.h>

/// The main function of a test program whose tests make widgets: one QApplication on Qt's off-screen platform.
#define YX_QT_TEST_MAIN()                                                                                              \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                                       \
        Yx::prepareQtRuntime();                                                                                        \
        testing::InitGoogleTest(&argc, argv);                                                                          \
        QApplication application(argc, argv);                                                                          \
        return RUN_ALL_TESTS();                                                                                        \
    }
