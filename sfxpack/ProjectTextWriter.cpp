/*
 * Checks option values and writes the "Key = value" project text that the stub reads.
 * CheckProjectValue must accept every text first; BuildProjectText then appends lines in a fixed
 * order with no escaping. Flags are 0 or 1, and two of them come from whether a path is given, so
 * a flag and its path line always agree.
 */
#include "ProjectTextWriter.h"

#include "PackErrors.h"
#include "StringHelpers.h"

void CheckProjectValue(std::string_view option, std::string_view value) {
    const std::string prefix = "the value of " + std::string(option) + " ";
    // The view is built with length 3 so the NUL byte is part of the set; the literal alone would
    // end before it.
    if (value.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos) {
        throw CUsageError(prefix + "must not contain a line break or a NUL byte");
    }
    // An empty value passes; only a non-empty value is checked at its ends.
    if (!value.empty() && (IsSpace(value.front()) || IsSpace(value.back()))) {
        throw CUsageError(prefix + "must not start or end with white space");
    }
}

namespace {

void AppendLine(std::string& text, std::string_view key, std::string_view value) {
    text.append(key).append(" = ").append(value);
    // A backslash at the end of a line would join the next line to this
    // value; the reader drops the trailing blank that prevents it.
    if (!value.empty() && value.back() == '\\') {
        text += ' ';
    }
    text += '\n';
}

void AppendLine(std::string& text, std::string_view key, std::int64_t value) {
    AppendLine(text, key, std::to_string(value));
}

void AppendOptional(std::string& text, std::string_view key, const std::optional<std::string>& value) {
    if (value) {
        AppendLine(text, key, *value);
    }
}

}  // namespace

std::string BuildProjectText(const CPackOptions& options, std::int64_t requiredSpace, bool passwordProtected) {
    // The version macro joins the literal at compile time, so it must expand to a string literal.
    std::string text = "# Archive project written by sfxpack " SFXPACK_VERSION "\n";
    AppendLine(text, "MRVPackVersion", PackFormatVersion);
    AppendOptional(text, "WndTitle", options.m_strTitle);
    AppendLine(text, "RequiredSpace", requiredSpace);
    AppendLine(text, "PasswordProtected", passwordProtected ? 1 : 0);
    AppendOptional(text, "TargetDir", options.m_strTargetDir);
    AppendLine(text, "TargetDirForced", options.m_bTargetDirForced ? 1 : 0);
    // AutoRun is 1 exactly when AutoRunFile is written below.
    AppendLine(text, "AutoRun", options.m_strAutoRunFile ? 1 : 0);
    AppendOptional(text, "AutoRunFile", options.m_strAutoRunFile);
    AppendOptional(text, "AutoRunTitle", options.m_strAutoRunTitle);
    AppendLine(text, "AutoRunForced", options.m_bAutoRunForced ? 1 : 0);
    AppendLine(text, "AutoRunHidden", options.m_bAutoRunHidden ? 1 : 0);
    // DeployLicenseFile follows DeployLicensePath the same way.
    AppendLine(text, "DeployLicenseFile", options.m_strDeployLicencePath ? 1 : 0);
    AppendOptional(text, "DeployLicensePath", options.m_strDeployLicencePath);
    return text;
}
