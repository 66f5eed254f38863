/*
 * Gives tests temporary directories, file helpers, a recording error handler and a fixture that
 * isolates the engine. SetUp points the error log at the fixture's directory and installs a
 * message box service that writes each box to memory and to a file; TearDown takes both away
 * again, which matters because the service holds a pointer to the fixture.
 */
#include "tests/support/engine_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "engine/error_launch.h"
#include "engine/termination.h"

namespace cf::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "cftest-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a writable string.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

ErrorHandler recordingHandler(std::vector<ErrorObject>* seen) {
    return [seen](ErrorObject& e) -> Value {
        seen->push_back(e);
        if (e.flags() & EF_CANDEFAULT) return Value::logical(false);
        throw HandlerBreak{Value()};
    };
}

void EngineTest::forgetBoxes() {
    boxes_.clear();
    std::filesystem::remove(dir_.file("boxes.bin"));
}

// Each box is stored as: flags, title length, text length, then title and text.
void EngineTest::SetUp() {
    resetErrorState();
    setErrorLogDirectoryForTesting(dir_.path());
    const std::string boxFile = dir_.file("boxes.bin");
    setMessageBoxService(
        [this, boxFile](std::string_view text, std::string_view title, uint32_t flags) {
            boxes_.push_back({std::string(text), std::string(title), flags});
            // Opened and closed for each box, so the box is in the file even if the process dies
            // right afterwards.
            std::ofstream out(boxFile, std::ios::binary | std::ios::app);
            out << flags << ' ' << title.size() << ' ' << text.size() << ' ' << title << text;
        });
}

void EngineTest::TearDown() {
    setMessageBoxService(nullptr);
    setErrorLogDirectoryForTesting("");
    resetErrorState();
}

std::vector<ShownBox> EngineTest::boxesFromFile() const {
    std::vector<ShownBox> boxes;
    std::istringstream in(readFile(dir_.file("boxes.bin")));
    uint32_t flags;
    size_t titleSize, textSize;
    while (in >> flags >> titleSize >> textSize) {
        // Drops the single blank after the text length. The sizes mark where title and text end,
        // so both may contain blanks: "16 2 2 Hiok" is title "Hi" and text "ok".
        in.get();
        std::string title(titleSize, '\0'), text(textSize, '\0');
        in.read(title.data(), static_cast<std::streamsize>(titleSize));
        in.read(text.data(), static_cast<std::streamsize>(textSize));
        boxes.push_back({text, title, flags});
    }
    return boxes;
}

}  // namespace cf::test
