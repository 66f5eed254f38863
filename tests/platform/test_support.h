// What the platform tests share: a fresh directory per test, file access that does not go
// through the layer under test, and running code in a child process.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/env.h"

namespace cf::platform::test {

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    Env& fs() { return posixEnv(); }

    std::string dir_;
};

// Plain POSIX file access, to check what the layer wrote and to prepare what it reads.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// Runs body in a child process (a process of its own: its own open files and locks) and
// answers the text body returned, or how the child ended when it did not return.
std::string runInChild(const std::function<std::string()>& body);

}  // namespace cf::platform::test
