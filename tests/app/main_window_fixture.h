// The main window under test: an application object, a test session whose clock starts at
// 09:05:06 on Monday 3 March 2008, and a working folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "app/principal.h"
#include "ui/application.h"
#include "ui/testing.h"

namespace cf::app::test {

// Records the commands that the gate lets through instead of opening their windows.
class RecordingPrincipal : public TPrincipal {
public:
    void BuscarFicha(int operation, int mode) override {
        calls.push_back("BuscarFicha(" + std::to_string(operation) + "," + std::to_string(mode) +
                        ")");
    }
    void ListaImprimir(int kind) override {
        calls.push_back("ListaImprimir(" + std::to_string(kind) + ")");
    }
    std::vector<std::string> calls;
};

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() {
        previousDirectory_ = QDir::currentPath();
        QDir::setCurrent(workDir_.path());
        app.initialize();
    }
    ~MainWindowTest() override { QDir::setCurrent(previousDirectory_); }

    // The main window, shown.
    template <class T = TPrincipal>
    T* showMain() {
        T* main = app.createForm<T>();
        main->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
        return main;
    }

    // Makes or removes the film table's file in the working folder.
    void setTableExists(bool exists) {
        QFile file(QDir(workDir_.path()).filePath(QStringLiteral("Peliculas.dbf")));
        if (exists)
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        else
            file.remove();
    }

    // The session lives longer than the application, whose windows own timers on its clock.
    ui::testing::Session session{QDateTime(QDate(2008, 3, 3), QTime(9, 5, 6))};
    ui::Application app;

private:
    QTemporaryDir workDir_;
    QString previousDirectory_;
};

}  // namespace cf::app::test
