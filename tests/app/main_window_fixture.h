// The main window under test: an application object, a test session whose clock starts at
// 09:05:06 on Monday 3 March 2008, the table engine with the program's drivers and default
// error handling, and a working folder of its own, where the first show of the main window
// makes the film table.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "app/film_table.h"
#include "app/principal.h"
#include "drivers/startup.h"
#include "engine/default_error.h"
#include "engine/engine.h"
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
        startTableEngine();
        ERRORSYS();
        app.initialize();
    }
    ~MainWindowTest() override {
        engineStop();
        QDir::setCurrent(previousDirectory_);
    }

    // The main window, shown.
    template <class T = TPrincipal>
    T* showMain() {
        T* main = app.createForm<T>();
        main->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
        return main;
    }

    // Makes (empty, with its bag) or removes the film table's file in the working folder.
    void setTableExists(bool exists) {
        if (exists) {
            ASSERT_EQ(createMissingFilmFiles(), TableOutcome::Done);
        } else {
            QFile(QDir(workDir_.path()).filePath(QStringLiteral("Peliculas.dbf"))).remove();
        }
    }

    QString workPath(const QString& name) const { return QDir(workDir_.path()).filePath(name); }

    // The session lives longer than the application, whose windows own timers on its clock.
    ui::testing::Session session{QDateTime(QDate(2008, 3, 3), QTime(9, 5, 6))};
    ui::Application app;

private:
    QTemporaryDir workDir_;
    QString previousDirectory_;
};

}  // namespace cf::app::test
