// Small fixtures shared by the reliability tests: temporary folders, forked children, file bytes.
#pragma once

#include "common/fixture_io.h"
#include "platform/progress_store.h"

#include <functional>
#include <map>
#include <string>

namespace mp::rel {

using test::inChild;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

/// Gives up root for an unprivileged user (nobody); false when that is not possible.
bool dropRoot();

/// The integrity check of a SQLite file ("ok" when sound), read through a separate connection.
std::string integrityCheck(const std::string& file);

/// A progress store's entries by key, for comparing what two stores hold.
using StoreState = std::map<std::string, ProgressStore::Entry>;
StoreState stateOf(const ProgressStore& s);
/// The same keys, kinds and values; floats bit for bit.
bool same(const StoreState& a, const StoreState& b);

/// An integer from the environment, or def when the variable is unset or not a number.
long envNumber(const char* name, long def);

}  // namespace mp::rel
