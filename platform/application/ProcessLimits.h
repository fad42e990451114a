#pragma once
// Whether the process may have what Qt needs to open the window: files open at once, and
// threads. Looked at before the window: short of either, Qt would hang or trap somewhere
// inside its start-up. Main thread.

#include <QStringList>

#include <optional>
#include <string>

// If fewer files may still be opened (ulimit -n) than Qt needs on the platforms it is to try
// (QtPlatform.h), the most of theirs: what is short, in words for a one-line message. The
// needs are measured ones (docs/reliability.md). Where the build does not look at the limit
// (USE_POSIX_LIMITS), nothing.
std::optional<std::string> MissingDescriptors(const QStringList& platforms);

// If `count` threads cannot run at once now (ulimit -u, ulimit -v), why, in words for a
// one-line message.
std::optional<std::string> MissingThreads(int count);
