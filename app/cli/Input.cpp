/*
 * Reads a file or standard input up to a size limit and turns failures into a status, then into
 * one line for the user. Both configuration readers go through ReadInput first and parse second. A
 * parse failure is reissued as a corruption under the path, and InputFailureText chooses its
 * wording by that code.
 */
#include "app/cli/Input.h"

#include <utility>

#include "app/cli/Terminal.h"
#include "app/core/ConfigurationFile.h"
#include "app/core/Messages.h"
#include "platform/Platform.h"

CStatus ReadInput(const std::string &path, uint32_t limitMiB, std::string *bytes) {
  // limitMiB must be below 4096, or the product no longer fits in 32 bits.
  const uint32_t limit = limitMiB * 1024u * 1024u;
  // One byte beyond the limit is asked for, so that a file of exactly the limit passes while a
  // longer one shows itself by its size.
  CStatus status =
      CPlatform::Current()->ReadFile(path == "-" ? nullptr : path.c_str(), limit + 1, bytes);
  if (status.IsOk() && bytes->size() > limit)
    return CStatus::Refusal(path, MsgInputTooLarge(limitMiB));
  return status;
}

CStatus ReadConfigurationInput(const std::string &path, CConfigurationSummary *summary,
                               std::string *hardware) {
  std::string bytes;
  CStatus status = ReadInput(path, VELMORA_FILE_LIMIT_MIB, &bytes);
  if (!status.IsOk()) return status;
  status = ReadConfigurationFile(std::move(bytes), summary, hardware);
  if (!status.IsOk()) return CStatus::Corruption(path, status.Reason());
  return status;
}

CStatus ReadConfigurationBytes(const std::string &path, std::string *bytes) {
  CStatus status = ReadInput(path, VELMORA_FILE_LIMIT_MIB, bytes);
  if (!status.IsOk()) return status;
  CConfigurationSummary summary;
  // The bytes are not moved from here, since the caller gets them; the summary serves only for the
  // check.
  status = ReadConfigurationFile(*bytes, &summary);
  if (!status.IsOk()) return CStatus::Corruption(path, status.Reason());
  return status;
}

std::string InputFailureText(const CStatus &status) {
  if (status.Code() == CStatus::Corrupt)
    return MsgNotConfigurationFile(Quoted(status.Path()), status.Reason());
  return MsgCannotRead(Quoted(status.Path()), ReasonText(status));
}
