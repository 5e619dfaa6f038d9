#pragma once
// The game client's command line from the depot's argument template: the template split at
// every single space (two spaces in a row give an empty argument), each placeholder replaced
// where it first stands as a whole argument, then the realm and character to enter.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace ZEL {

// The values of the placeholders, in the order they are filled.
struct ClientPlaceholderValues {
    QString authDllPath;       // "{authdllpath}"
    QString authAreaId;        // "{authareaid}"
    QString channel;           // "{channel}": empty outside a streaming run
    QString credentials;       // "{credentials}"
    QString expansionLevel;    // "{ep}"
    QString language;          // "{language}"
    QString selectionServers;  // "{selectionservers}"
};

class ClientCommandLine {
public:
    static QStringList SplitTemplate(const QString& argumentTemplate);
    // Replaces the first argument equal to each placeholder (case-sensitive, the whole
    // argument); later occurrences and placeholders inside longer arguments stay as written.
    static void FillPlaceholders(QStringList& arguments, const ClientPlaceholderValues& values);
    // "%1:%2", each value as 8 lower-case hexadecimal digits.
    static QString HandlePair(uint32_t first, uint32_t second);
    // "%1:%2": the worker's process id in decimal and its channel mapping as 8 lower-case
    // hexadecimal digits; empty unless both are non-zero.
    static QString Channel(uint32_t workerPid, uint32_t channelMapping);
    // With a realm and a character both non-zero: appends "--realm=<realm>" and
    // "--character=<character>" and sets both to 0. Otherwise nothing changes.
    static void AppendRealmAndCharacter(QStringList& arguments, int32_t& realmId, uint64_t& characterId);
};

}  // namespace ZEL
