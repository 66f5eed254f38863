#include "engine/error_channel.h"

#include <cstdio>

#include "engine/windows1252.h"
#include "platform/env.h"

namespace cf {
namespace {

struct Channel {
    bool firstWrite = true;
    bool toldUnwritable = false;  // standard error has said that the log cannot be written
    std::string directory;        // empty: the program's own
    MessageBoxService service;
};

Channel& channel() {
    static Channel c;
    return c;
}

void appendToLog(std::string_view text) {
    platform::Env& env = platform::env();
    Channel& c = channel();
    const std::string path = errorLogPath();
    // The log holds the texts of the latest run only.
    const platform::Handle h = env.openLog(path, c.firstWrite);
    c.firstWrite = false;
    bool written = false;
    if (h != platform::kInvalidHandle) {
        // The texts are Windows-1252 bytes; the log, like every text file here, is UTF-8.
        const std::string utf8 = utf8FromWindows1252(text);
        uint64_t end = 0;
        written = env.size(h, &end) &&
                  env.write(h, end, utf8.data(), utf8.size()) == static_cast<int64_t>(utf8.size());
        env.close(h);
    }
    // The text is still shown; that it is missing from the log is said once a run.
    if (!written && !c.toldUnwritable) {
        c.toldUnwritable = true;
        std::fprintf(stderr, "%s cannot be written (code %u): the errors are not logged there\n",
                     path.c_str(), static_cast<unsigned>(env.lastError()));
    }
}

}  // namespace

MessageBoxService setMessageBoxService(MessageBoxService service) {
    MessageBoxService previous = std::move(channel().service);
    channel().service = std::move(service);
    return previous;
}

void showMessageBox(std::string_view text, std::string_view title, uint32_t flags) {
    if (channel().service) {
        channel().service(text, title, flags);
        return;
    }
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(text.size()), text.data());
}

void errorChannelWrite(std::string_view text) {
    appendToLog(text);
    if (text != "\r\n") showMessageBox(text, "Error", kMessageBoxChannel);
}

std::string errorLogPath() {
    const Channel& c = channel();
    std::string dir = c.directory.empty() ? platform::env().programDirectory() : c.directory;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + "Error.txt";
}

void setErrorLogDirectoryForTesting(const std::string& directory) {
    channel().directory = directory;
    channel().firstWrite = true;
    channel().toldUnwritable = false;
}

}  // namespace cf
