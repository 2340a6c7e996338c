/*
 * Installs canned HTTP handlers on a StubServer for portrait lookup, avatar pictures, text
 * recognition and update files, with setters that change what later requests get. Each service
 * with settings keeps them in a State held by shared_ptr. The handler lambda installed by the
 * constructor captures that pointer and takes the State's mutex on every request, and the setters
 * take the same mutex, so settings may change while the server is answering. Handlers read their
 * parameters from the query of the request target through queryValue, except recognition, which
 * searches the request body.
 */
#include "stubs/qq_services.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "text/gbk.h"

namespace stubs {

namespace {

// The value of `key` in the query of `target` ("" when absent).
std::string queryValue(const std::string& target, const std::string& key) {
  // Only the part after the first '?' is searched, items are split on '&' with no
  // percent-decoding, and the first item whose name equals key wins. Example: "/p?a=1&uins=42"
  // with key "uins" skips "a=1" and returns "42"; an item "uins" with no '=' gives "".
  const std::size_t q = target.find('?');
  if (q == std::string::npos) return {};
  std::size_t pos = q + 1;
  // pos may equal size after a trailing '&' or a bare '?', which gives one empty item; after the
  // last item pos becomes size + 1 and the loop ends.
  while (pos <= target.size()) {
    std::size_t end = target.find('&', pos);
    if (end == std::string::npos) end = target.size();
    const std::string item = target.substr(pos, end - pos);
    const std::size_t eq = item.find('=');
    if (item.substr(0, eq) == key) return eq == std::string::npos ? std::string() : item.substr(eq + 1);
    pos = end + 1;
  }
  return {};
}

std::string jsonString(const std::string& utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static const char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

struct PortraitService::State {
  std::mutex mu;
  std::map<std::string, std::string> nicknames;
};

PortraitService::PortraitService(StubServer& server) : state_(std::make_shared<State>()) {
  server.on("/fcg-bin/cgi_get_portrait.fcg", [state = state_](const RecordedRequest& req) {
    const std::string qq = queryValue(req.target, "uins");
    // The nickname is copied out under the lock, so the answer is built without holding it; an
    // unknown number leaves it empty.
    std::string nickname;
    {
      std::lock_guard<std::mutex> lock(state->mu);
      auto it = state->nicknames.find(qq);
      if (it != state->nicknames.end()) nickname = it->second;
    }
    // The number is both the object key and part of the avatar path, and the nickname sits at the
    // ninth place of the array.
    return answerWith("portraitCallBack({\"" + qq + "\":[\"http://qlogo1.store.qq.com/qzone/" + qq + "/" + qq +
                          "/100\",0,0,0,0,0,0,0,\"" + nickname + "\",0]})",
                      {{"Content-Type", "application/x-javascript"}});
  });
}

// A later call for the same number replaces the earlier nickname; it is sent byte for byte, so it
// should already be GBK.
void PortraitService::setNickname(const std::string& qq, const std::string& gbkNickname) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->nicknames[qq] = gbkNickname;
}

AvatarService::AvatarService(StubServer& server) {
  server.on("/headimg_dl", [](const RecordedRequest& req) {
    return answerWith(pictureFor(queryValue(req.target, "dst_uin")), {{"Content-Type", "image/jpeg"}});
  });
}

// A 40 x 40 baseline JPEG (a pale figure on blue) that any decoder shows; the QQ number goes into
// a comment segment after the JFIF header, so every member's picture differs.
std::string AvatarService::pictureFor(const std::string& qq) {
  static const std::string jfif(
    "\xFF\xD8\xFF\xE0\x00\x10\x4A\x46\x49\x46\x00\x01\x01\x01\x00\x60\x00\x60\x00\x00",
      20);
  static const std::string image(
    "\xFF\xDB\x00\x43\x00\x14\x0E\x0F\x12\x0F\x0D\x14\x12\x10\x12\x17\x15\x14\x18\x1E\x32\x21\x1E\x1C"
    "\x1C\x1E\x3D\x2C\x2E\x24\x32\x49\x40\x4C\x4B\x47\x40\x46\x45\x50\x5A\x73\x62\x50\x55\x6D\x56\x45"
    "\x46\x64\x88\x65\x6D\x77\x7B\x81\x82\x81\x4E\x60\x8D\x97\x8C\x7D\x96\x73\x7E\x81\x7C\xFF\xDB\x00"
    "\x43\x01\x15\x17\x17\x1E\x1A\x1E\x3B\x21\x21\x3B\x7C\x53\x46\x53\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C"
    "\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C"
    "\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\x7C\xFF\xC0\x00\x11\x08\x00"
    "\x28\x00\x28\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xC4\x00\x1F\x00\x00\x01\x05\x01\x01\x01"
    "\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\xFF\xC4"
    "\x00\xB5\x10\x00\x02\x01\x03\x03\x02\x04\x03\x05\x05\x04\x04\x00\x00\x01\x7D\x01\x02\x03\x00\x04"
    "\x11\x05\x12\x21\x31\x41\x06\x13\x51\x61\x07\x22\x71\x14\x32\x81\x91\xA1\x08\x23\x42\xB1\xC1\x15"
    "\x52\xD1\xF0\x24\x33\x62\x72\x82\x09\x0A\x16\x17\x18\x19\x1A\x25\x26\x27\x28\x29\x2A\x34\x35\x36"
    "\x37\x38\x39\x3A\x43\x44\x45\x46\x47\x48\x49\x4A\x53\x54\x55\x56\x57\x58\x59\x5A\x63\x64\x65\x66"
    "\x67\x68\x69\x6A\x73\x74\x75\x76\x77\x78\x79\x7A\x83\x84\x85\x86\x87\x88\x89\x8A\x92\x93\x94\x95"
    "\x96\x97\x98\x99\x9A\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xC2"
    "\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xE1\xE2\xE3\xE4\xE5\xE6\xE7"
    "\xE8\xE9\xEA\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFF\xC4\x00\x1F\x01\x00\x03\x01\x01\x01\x01"
    "\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\xFF\xC4"
    "\x00\xB5\x11\x00\x02\x01\x02\x04\x04\x03\x04\x07\x05\x04\x04\x00\x01\x02\x77\x00\x01\x02\x03\x11"
    "\x04\x05\x21\x31\x06\x12\x41\x51\x07\x61\x71\x13\x22\x32\x81\x08\x14\x42\x91\xA1\xB1\xC1\x09\x23"
    "\x33\x52\xF0\x15\x62\x72\xD1\x0A\x16\x24\x34\xE1\x25\xF1\x17\x18\x19\x1A\x26\x27\x28\x29\x2A\x35"
    "\x36\x37\x38\x39\x3A\x43\x44\x45\x46\x47\x48\x49\x4A\x53\x54\x55\x56\x57\x58\x59\x5A\x63\x64\x65"
    "\x66\x67\x68\x69\x6A\x73\x74\x75\x76\x77\x78\x79\x7A\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x92\x93"
    "\x94\x95\x96\x97\x98\x99\x9A\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9"
    "\xBA\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xE2\xE3\xE4\xE5\xE6"
    "\xE7\xE8\xE9\xEA\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11"
    "\x00\x3F\x00\x5A\x28\xAD\x0D\x1E\xD1\x2E\x67\x67\x94\x06\x48\xC0\x3B\x7D\x49\xE9\xF8\x70\x6B\xD1"
    "\x94\x94\x55\xD9\xC3\x15\xCC\xEC\x8C\xFA\x2B\xB0\xD8\xBB\x36\x6D\x1B\x31\x8D\xB8\xE3\x1E\x95\xCF"
    "\xEB\x16\x89\x6D\x3A\xBC\x40\x2A\x48\x09\xDB\xE8\x47\x5F\xC3\x91\x59\x42\xAA\x93\xB1\x73\xA4\xE2"
    "\xAE\x67\xD1\x45\x15\xB1\x90\x55\xDD\x2E\xF4\x5A\x4E\x77\xE7\xCB\x71\x86\xC7\x6F\x43\x54\xAB\x42"
    "\xCF\x49\x96\xE6\x31\x23\xB0\x89\x08\xF9\x72\x32\x4F\xE1\xE9\x53\x3E\x5B\x7B\xC5\xC2\xF7\xD0\xDA"
    "\xFB\x75\xAE\xCD\xFF\x00\x68\x8F\x18\xCF\xDE\xE7\xF2\xEB\x58\x5A\xA5\xE8\xBB\x9C\x6C\xCF\x96\x83"
    "\x0B\x9E\xFE\xA6\xB4\xBF\xB0\xED\xBF\xBF\x2F\xE6\x3F\xC2\xA8\x5E\x69\x32\xDB\x46\x64\x46\x12\xA0"
    "\x1F\x36\x06\x08\xFC\x3D\x2B\x0A\x7E\xCD\x3D\x19\xAC\xF9\xDA\xD8\xCF\xA2\x8A\x2B\xA4\xE7\x2D\x69"
    "\xD1\x2C\xD7\xD1\x23\x8C\xAE\x72\x47\xAE\x06\x7F\xA5\x75\x14\x51\x5C\x95\xFE\x23\xAA\x8F\xC2\x14"
    "\x51\x45\x60\x6C\x72\xFA\x8C\x4B\x0D\xF4\xA8\x83\x0B\x9C\x81\xE9\x91\x9F\xEB\x45\x14\x57\xA1\x0F"
    "\x85\x1C\x32\xF8\x99\xFF\xD9",
      847);
  // The number is capped at 1000 bytes so the segment length fits JPEG's two-byte length field,
  // which counts its own two bytes. For "12345" the text "avatar 12345" is 12 bytes, so length is
  // 14 and the bytes written are 0x00 0x0E.
  const std::string comment = "avatar " + qq.substr(0, 1000);
  const std::size_t length = comment.size() + 2;
  // The COM segment (0xFF 0xFE) goes between the JFIF header and the rest of the image, where
  // decoders skip it.
  std::string picture = jfif;
  picture += '\xFF';
  picture += '\xFE';
  picture += static_cast<char>(length >> 8);
  picture += static_cast<char>(length & 0xFF);
  return picture + comment + image;
}

struct RecognitionService::State {
  std::mutex mu;
  std::vector<std::pair<std::string, std::vector<std::string>>> script;
};

RecognitionService::RecognitionService(StubServer& server) : state_(std::make_shared<State>()) {
  server.on("/v2/ocr/json", [state = state_](const RecordedRequest& req) {
    std::vector<std::string> texts;
    {
      std::lock_guard<std::mutex> lock(state->mu);
      // Entries are tried in the order added, and the first whose marker occurs anywhere in the
      // uploaded body wins; with no match, texts stays empty and the answer is {"result":[]}.
      for (const auto& [marker, t] : state->script)
        if (req.body.find(marker) != std::string::npos) {
          texts = t;
          break;
        }
    }
    std::string json = "{\"result\":[";
    // Two texts "a" and "b" give {"result":[{"content":"a"},{"content":"b"}]}; a comma goes before
    // every item but the first.
    for (std::size_t i = 0; i < texts.size(); ++i)
      json += (i ? ",{\"content\":" : "{\"content\":") + jsonString(texts[i]) + "}";
    json += "]}";
    StubAnswer a;
    a.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    a.body = json;
    return a;
  });
}

// Appending never replaces an entry with the same marker, so an earlier entry keeps precedence;
// clear is the way to reset.
void RecognitionService::addTexts(const std::string& marker, std::vector<std::string> utf8Texts) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->script.emplace_back(marker, std::move(utf8Texts));
}

void RecognitionService::clear() {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->script.clear();
}

struct UpdateService::State {
  std::mutex mu;
  std::optional<std::string> text, log;
};

UpdateService::UpdateService(StubServer& server) : state_(std::make_shared<State>()) {
  // serve builds one handler per State member through a pointer to member, so both routes share
  // the 404-or-body logic and read their value under the lock at request time, not when the route
  // is installed.
  auto serve = [state = state_](std::optional<std::string> State::*member, const char* type) {
    return [state, member, type](const RecordedRequest&) {
      std::lock_guard<std::mutex> lock(state->mu);
      const std::optional<std::string>& body = (*state).*member;
      // Until a setter has run, the optional is empty and the route answers 404 with reason Not
      // Found.
      if (!body) {
        StubAnswer missing;
        missing.status = 404;
        missing.reason = "Not Found";
        return missing;
      }
      return answerWith(*body, {{"Content-Type", type}});
    };
  };
  server.on("/pro/probbh.txt", serve(&State::text, "text/plain"));
  server.on("/pro/changelog.html", serve(&State::log, "text/html; charset=gbk"));
}

void UpdateService::setUpdateText(const std::string& gbkText) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->text = gbkText;
}

void UpdateService::setChangeLog(const std::string& gbkHtml) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->log = gbkHtml;
}

std::string UpdateService::updateText(const std::string& version, const std::string& gbkName,
                                      const std::string& gbkDate, const std::string& address) {
  // The marker is encoded once, on the first call; the five fields are joined with '#', so version
  // "2.1" gives marker#2.1#name#date#address.
  static const std::string marker = text::gbk("苍梧");
  return marker + "#" + version + "#" + gbkName + "#" + gbkDate + "#" + address;
}

}  // namespace stubs
