// The summary window's tests need a QApplication: widgets, dialogs, the event pump.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include "TFormatSettings.h"

int main(int argc, char** argv) {
    // Test discovery runs the binary without the test environment; the tests
    // never need a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QZT_XML"));
    TFormatSettings::useLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
