// The error channel, the program's only log. Every text written to it is appended to
// "Error.txt" beside the program (emptied at the first write of a run) and, unless it is
// exactly CR LF, shown through the message-box service that the program installed. The texts
// are Windows-1252 bytes; the log holds them in UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cf {

// Message-box flags as the texts are shown: 0x1010 system-modal stop box for the channel,
// 0x2000 task-modal box for the processor-exception trace.
inline constexpr uint32_t kMessageBoxChannel = 0x1010;
inline constexpr uint32_t kMessageBoxTaskModal = 0x2000;

// Texts and titles are Windows-1252 bytes.
using MessageBoxService =
    std::function<void(std::string_view text, std::string_view title, uint32_t flags)>;

// Installs the service that shows message boxes; answers the previous one. Without a
// service the texts go to standard error.
MessageBoxService setMessageBoxService(MessageBoxService service);
void showMessageBox(std::string_view text, std::string_view title, uint32_t flags);

void errorChannelWrite(std::string_view text);

// The log file's path: the program's own directory plus "Error.txt".
std::string errorLogPath();

// Test seam: log into another directory and start a new run (the next write empties the
// file). An empty directory returns to the program's own.
void setErrorLogDirectoryForTesting(const std::string& directory);

}  // namespace cf
