// Shared test support: a clean engine per test, a temporary directory for "Error.txt", and
// message boxes recorded instead of shown (in memory, and in a file so that death tests can
// look at what a child process showed).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/error_channel.h"
#include "engine/error_launch.h"

namespace cf::test {

struct ShownBox {
    std::string text;
    std::string title;
    uint32_t flags;
};

// A fresh directory under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// A handler for tests: records the object, answers default when the raiser allows it and
// breaks otherwise (the pending break is dropped), so that a test carries on.
ErrorHandler recordingHandler(std::vector<ErrorObject>* seen);

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string errorLog() const { return readFile(dir_.file("Error.txt")); }
    // Boxes shown so far in this process or, after a death test, in its child.
    std::vector<ShownBox> boxesFromFile() const;
    void forgetBoxes();

    TempDir dir_;
    std::vector<ShownBox> boxes_;
};

}  // namespace cf::test
