#include "app/core/TextForm.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "app/core/Messages.h"
#include "base/Base45.h"

const char kTextFormPrefix[] = "VELMORA-SI1:";

namespace {

enum EMethod { MethodStored = 0, MethodDeflate = 1 };
const size_t kHeaderSize = 5;  // the method and the CRC-32

CStatus Damaged(const std::string &reason) { return CStatus::Corruption(std::string(), reason); }

uint32_t Crc32(const std::string &bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // (zlib takes at most 4 GiB a call; every file the program reads is smaller)
  return static_cast<uint32_t>(
      crc32(crc, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size())));
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Inflates data (zlib's format) into file, at most limit bytes. Only the
// one way of writing each file is taken, so that a changed character is
// refused even where zlib would read past it: the header compress2 writes
// at its best compression, the last byte's unused bits zero, the Adler-32
// of the output, nothing after it.
CStatus Inflate(const char *data, size_t size, uint32_t limit, std::string *file) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(data);
  if (size < 2) return Damaged(ReasonTextFormTruncated);
  // A zlib header: deflate with a window of at most 32 KiB, no preset
  // dictionary, its check; any level.
  if ((bytes[0] & 0x0F) != 8 || (bytes[0] >> 4) > 7 || (bytes[1] & 0x20) != 0 ||
      (bytes[0] << 8 | bytes[1]) % 31 != 0)
    return Damaged(ReasonTextFormNotInflating);
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  z.next_in = const_cast<Bytef *>(bytes + 2);
  z.avail_in = static_cast<uInt>(size - 2);
  const size_t kPiece = 64 * 1024;
  int result = Z_OK;
  bool ended = false;
  // Z_BLOCK stops at each block's end; the last one's (64 and 128 in
  // data_type) is where the deflate data end.
  while (result == Z_OK && !ended && file->size() <= limit) {
    size_t had = file->size();
    file->resize(had + kPiece);
    z.next_out = reinterpret_cast<Bytef *>(&(*file)[had]);
    z.avail_out = static_cast<uInt>(kPiece);
    result = inflate(&z, Z_BLOCK);
    file->resize(had + (kPiece - z.avail_out));
    ended = result == Z_OK && (z.data_type & 192) == 192;
  }
  inflateEnd(&z);
  if (file->size() > limit) return Damaged(MsgInputTooLarge(limit / (1024u * 1024u)));
  if (result == Z_MEM_ERROR) throw std::bad_alloc();
  if (result == Z_BUF_ERROR) return Damaged(ReasonTextFormTruncated);  // the input ended first
  if (!ended) return Damaged(ReasonTextFormNotInflating);
  if (z.avail_in < 4) return Damaged(ReasonTextFormTruncated);
  if (z.avail_in > 4) return Damaged(ReasonTextFormTrailing);
  uLong adler = adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(file->data()),
                        static_cast<uInt>(file->size()));
  uint32_t stored = 0;
  for (int i = 0; i < 4; i++) stored = stored << 8 | z.next_in[i];
  if (stored != static_cast<uint32_t>(adler)) return Damaged(ReasonTextFormCheck);
  return CStatus::OK();
}

// The body of a file's text form: the method, the CRC-32, the data.
std::string Body(const std::string &file) {
  uint32_t crc = Crc32(file);
  std::string body(kHeaderSize, '\0');
  for (int i = 0; i < 4; i++) body[1 + i] = static_cast<char>(crc >> (24 - 8 * i));
  uLongf packed = compressBound(static_cast<uLong>(file.size()));
  std::string deflated(packed, '\0');
  int result = compress2(reinterpret_cast<Bytef *>(&deflated[0]), &packed,
                         reinterpret_cast<const Bytef *>(file.data()),
                         static_cast<uLong>(file.size()), Z_BEST_COMPRESSION);
  if (result == Z_MEM_ERROR) throw std::bad_alloc();
  if (result == Z_OK && packed < file.size()) {
    body[0] = MethodDeflate;
    body.append(deflated, 0, packed);
  } else {
    body[0] = MethodStored;
    body += file;
  }
  return body;
}

}  // namespace

std::string EncodeTextForm(const std::string &file) {
  return kTextFormPrefix + Base45Encode(Body(file));
}

std::string TextFormAddress(const std::string &address, const std::string &text) {
  std::string form = address + "#";
  for (char c : text)
    form += c == ' ' ? std::string("%20") : c == '%' ? std::string("%25") : std::string(1, c);
  return form;
}

CStatus DecodeTextForm(const std::string &given, std::string *file, uint32_t limit) {
  file->clear();
  size_t begin = 0, end = given.size();
  while (begin < end && IsSpace(given[begin])) begin++;
  while (end > begin && IsSpace(given[end - 1])) end--;
  // The characters of the text form: after the address form's "#", with
  // its escapes read back.
  std::string text;
  size_t hash = given.find('#', begin);
  bool address = hash != std::string::npos && hash < end;
  if (address) {
    text.reserve(end - hash);
    for (size_t i = hash + 1; i < end; i++) {
      char c = given[i];
      if (c == '%') {
        if (given.compare(i, 3, "%20") == 0)
          c = ' ';
        else if (given.compare(i, 3, "%25") == 0)
          c = '%';
        else
          return Damaged(ReasonTextFormBadEscape(i - begin + 1));
        i += 2;
      }
      text += c;
    }
  } else {
    text.assign(given, begin, end - begin);
  }
  // Where character i of the text form stood in the text as given (from 1),
  // looked for only when one is refused.
  auto position = [&](size_t i) {
    if (!address) return i + 1;
    size_t at = hash + 1;
    for (size_t k = 0; k < i; k++) at += given[at] == '%' ? 3 : 1;
    return at - begin + 1;
  };

  const size_t prefix = std::strlen(kTextFormPrefix);
  const size_t family = prefix - 2;  // "VELMORA-SI", before the version
  if (text.compare(0, family, kTextFormPrefix, family) != 0) return Damaged(ReasonNotTextForm);
  size_t colon = text.find(':', family);
  if (colon == std::string::npos || colon == family || colon > family + 9)
    return Damaged(ReasonNotTextForm);
  for (size_t i = family; i < colon; i++)
    if (text[i] < '0' || text[i] > '9') return Damaged(ReasonNotTextForm);
  if (text.compare(0, colon + 1, kTextFormPrefix) != 0)
    return Damaged(ReasonTextFormVersion(text.substr(family, colon - family)));

  std::string body;
  size_t at = 0;
  switch (Base45Decode(text.data() + prefix, text.size() - prefix, &body, &at)) {
    case Base45NotBase45: return Damaged(ReasonTextFormCharacter(position(prefix + at)));
    case Base45TooLarge:
      return Damaged(ReasonTextFormGroup(
          position(prefix + at), position(prefix + std::min(at + 2, text.size() - prefix - 1))));
    case Base45Dangling: return Damaged(ReasonTextFormTruncated);
    default: break;
  }
  std::string().swap(text);
  if (body.size() < kHeaderSize) return Damaged(ReasonTextFormTruncated);
  uint32_t crc = 0;
  for (int i = 1; i <= 4; i++) crc = crc << 8 | static_cast<unsigned char>(body[i]);
  switch (static_cast<unsigned char>(body[0])) {
    case MethodStored:
      if (body.size() - kHeaderSize > limit)
        return Damaged(MsgInputTooLarge(limit / (1024u * 1024u)));
      file->assign(body, kHeaderSize, std::string::npos);
      break;
    case MethodDeflate: {
      CStatus status = Inflate(body.data() + kHeaderSize, body.size() - kHeaderSize, limit, file);
      if (!status.IsOk()) {
        file->clear();
        return status;
      }
      break;
    }
    default: return Damaged(ReasonTextFormMethod(static_cast<unsigned char>(body[0])));
  }
  if (Crc32(*file) != crc) {
    file->clear();
    return Damaged(ReasonTextFormCheck);
  }
  // Deflate has many ways of writing the same bytes, and zlib's own change
  // with its version (and with zlib-ng): any that gives the checked bytes
  // is taken. A changed character that gives the same bytes again changes
  // nothing; one that gives others fails the CRC-32.
  return CStatus::OK();
}
