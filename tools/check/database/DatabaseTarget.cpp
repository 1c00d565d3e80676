#include "tools/check/database/DatabaseTarget.h"

#include <QDir>
#include <QString>

#include "send/HexText.h"
#include "tools/WholeNumber.h"
#include "tools/check/core/TextEscapes.h"

namespace {

const char kAllowed[] =
    "allowed: a SQLite file path, or postgresql://USER[:PASSWORD]@HOST[:PORT]/DB "
    "(%XX for reserved characters)";

// %XX sequences decoded; nothing for a bad sequence or a NUL, which no
// connection parameter may hold.
std::optional<std::string> PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const unsigned char high = HexCharValue(text[i + 1]);
        const unsigned char low = HexCharValue(text[i + 2]);
        if (high > 15 || low > 15 || high + low == 0) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::optional<DatabaseTarget> Refused(std::string& error, const std::string& what) {
    error = "--db: " + what + "; " + kAllowed;
    return std::nullopt;
}

// The URL as messages show it: a password becomes ***.
std::string WithoutPassword(const std::string& text, size_t schemeEnd) {
    const size_t at = text.rfind('@', text.find('/', schemeEnd));
    const size_t colon = text.find(':', schemeEnd);
    if (at == std::string::npos || at < schemeEnd || colon == std::string::npos || colon > at) {
        return text;
    }
    return text.substr(0, colon + 1) + "***" + text.substr(at);
}

std::optional<DatabaseTarget> ParseUrl(const std::string& text, size_t schemeEnd,
                                       std::string& error) {
    const std::string rest = text.substr(schemeEnd);
    const std::string shown = QuotedForTerminal(WithoutPassword(text, schemeEnd));
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) {
        return Refused(error, shown + " names no database after the host");
    }
    const std::string authority = rest.substr(0, slash);
    const std::string databasePart = rest.substr(slash + 1);
    if (databasePart.find_first_of("/?#") != std::string::npos) {
        return Refused(error, shown + ": only USER, PASSWORD, HOST, PORT and DB are read");
    }
    const size_t at = authority.rfind('@');
    if (at == std::string::npos) {
        return Refused(error, shown + " names no USER@ before the host");
    }
    std::string userPart = authority.substr(0, at);
    std::string passwordPart;
    const size_t colon = userPart.find(':');
    const bool hasPassword = colon != std::string::npos;
    if (hasPassword) {
        passwordPart = userPart.substr(colon + 1);
        userPart.erase(colon);
    }
    std::string hostPart = authority.substr(at + 1);
    std::optional<std::string> portPart;                 // none: the default port
    if (!hostPart.empty() && hostPart.front() == '[') {  // [::1]:5432
        const size_t close = hostPart.find(']');
        const std::string after = close == std::string::npos ? "" : hostPart.substr(close + 1);
        if (close == std::string::npos || (!after.empty() && after.front() != ':')) {
            return Refused(error, shown + " has a bad [IPv6] host");
        }
        if (!after.empty()) {
            portPart = after.substr(1);
        }
        hostPart = hostPart.substr(1, close - 1);
    } else if (const size_t portColon = hostPart.rfind(':'); portColon != std::string::npos) {
        portPart = hostPart.substr(portColon + 1);
        hostPart.erase(portColon);
    }

    DatabaseTarget target;
    target.kind = DatabaseTarget::Kind::Postgres;
    const auto user = PercentDecoded(userPart);
    const auto password = PercentDecoded(passwordPart);
    const auto host = PercentDecoded(hostPart);
    const auto database = PercentDecoded(databasePart);
    if (!user || !password || !host || !database) {
        return Refused(error, shown + " has a % not followed by two hex digits (or %00)");
    }
    if (user->empty() || host->empty() || database->empty()) {
        return Refused(error, shown + " needs a USER, a HOST and a DB");
    }
    if (hasPassword && password->empty()) {
        return Refused(error, shown + " has a : after the user but no password");
    }
    if (portPart) {
        const auto port = ParseWholeNumber(*portPart, 1, 65535);
        if (!port) {
            return Refused(error, shown + " has port " + QuotedForTerminal(*portPart) +
                                      ", not a number from 1 to 65535");
        }
        target.port = *port;
    }
    target.user = *user;
    target.password = *password;
    target.host = *host;
    target.database = *database;
    return target;
}

}  // namespace

std::string DatabaseTarget::Name() const {
    if (kind == Kind::Sqlite) {
        return path;
    }
    const bool ipv6 = host.find(':') != std::string::npos && host.front() != '/';
    const std::string shownHost = ipv6 ? "[" + host + "]" : host;
    return user + "@" + shownHost + ":" + std::to_string(port) + "/" + database;
}

std::optional<DatabaseTarget> ParseDatabaseTarget(const std::string& text, std::string& error) {
    error.clear();
    for (const char* scheme : {"postgresql://", "postgres://"}) {
        if (text.rfind(scheme, 0) == 0) {
            return ParseUrl(text, std::string(scheme).size(), error);
        }
    }
    if (text.empty()) {
        return Refused(error, "the value is empty");
    }
    // A URL of another scheme, or a misspelt one, is no file name.
    const size_t scheme = text.find("://");
    if (scheme != std::string::npos && scheme > 0 &&
        text.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-") >= scheme) {
        return Refused(error, QuotedForTerminal(text.substr(0, scheme + 3)) +
                                  " is not a database this program writes to");
    }
    const QString path = QString::fromStdString(text);
    if (QDir(path).exists()) {
        return Refused(error, QuotedForTerminal(text) + " is a folder, not a file");
    }
    DatabaseTarget target;
    target.path = QDir::cleanPath(QDir::current().absoluteFilePath(path)).toStdString();
    return target;
}
