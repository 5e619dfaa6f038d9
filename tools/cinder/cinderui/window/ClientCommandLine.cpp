/*
 * Static helpers that build the client's argument list. SplitTemplate makes the list and
 * FillPlaceholders replaces placeholder arguments in place. AppendRealmAndCharacter adds the realm
 * and character once, clearing them so the same variables add nothing a second time. HandlePair
 * and Channel format the values that fill placeholders.
 */
#include "cinder/cinderui/window/ClientCommandLine.h"

namespace ZEL {

QStringList ClientCommandLine::SplitTemplate(const QString& argumentTemplate)
{
    // Keeping empty parts means "a  b" gives three arguments: "a", "" and "b". A trailing space
    // gives a trailing empty argument.
    return argumentTemplate.split(QLatin1Char(' '), Qt::KeepEmptyParts);
}

void ClientCommandLine::FillPlaceholders(QStringList& arguments, const ClientPlaceholderValues& values)
{
    const std::pair<const char*, const QString*> placeholders[] = {
        {"{authdllpath}", &values.authDllPath},
        {"{authareaid}", &values.authAreaId},
        {"{channel}", &values.channel},
        {"{credentials}", &values.credentials},
        {"{ep}", &values.expansionLevel},
        {"{language}", &values.language},
        {"{selectionservers}", &values.selectionServers},
    };
    // Placeholders are replaced in table order. If a value itself equals the name of a later
    // placeholder, that later pass may find and replace it.
    for (const auto& [name, value] : placeholders) {
        const int index = arguments.indexOf(QLatin1String(name));
        if (index >= 0)
            arguments[index] = *value;
    }
}

QString ClientCommandLine::HandlePair(uint32_t first, uint32_t second)
{
    // Example: first 0x1A and second 255 give "0000001a:000000ff".
    return QStringLiteral("%1:%2").arg(first, 8, 16, QLatin1Char('0')).arg(second, 8, 16, QLatin1Char('0'));
}

QString ClientCommandLine::Channel(uint32_t workerPid, uint32_t channelMapping)
{
    if (workerPid == 0 || channelMapping == 0)
        return QString();
    // Example: pid 4120 and mapping 0x3F give "4120:0000003f". The pid is decimal here, unlike in
    // HandlePair.
    return QStringLiteral("%1:%2").arg(workerPid).arg(channelMapping, 8, 16, QLatin1Char('0'));
}

void ClientCommandLine::AppendRealmAndCharacter(QStringList& arguments, int32_t& realmId, uint64_t& characterId)
{
    if (realmId == 0 || characterId == 0)
        return;
    arguments.append(QStringLiteral("--realm=%1").arg(realmId));
    arguments.append(QStringLiteral("--character=%1").arg(characterId));
    // Zeroing the caller's variables makes the append one-shot. A later call with the same
    // variables returns at the early check.
    realmId = 0;
    characterId = 0;
}

}  // namespace ZEL
