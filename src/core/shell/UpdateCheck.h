#pragma once

#include <string>

inline constexpr int kUpdateQueryTimeoutMs = 500;

enum class UpdateVerdict { CannotConnect, NewerAvailable, AlreadyLatest };

struct UpdateResult {
    UpdateVerdict verdict = UpdateVerdict::CannotConnect;
    std::string latestVersion; // the reply without trailing white space
};

// Reads the update service's reply against our version text; versions compare as byte strings.
UpdateResult JudgeUpdateReply(const std::string& reply, const std::string& ourVersion);
