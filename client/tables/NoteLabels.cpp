/*
 * Maps label numbers 1 to Count onto a fixed colour palette and onto a name that the player may
 * override in the settings. Numbers outside that range give empty strings.
 */
#include "tables/NoteLabels.h"

#include "core/TDataList.h"

namespace cr {

const std::array<NoteLabels::Colour, NoteLabels::Count> NoteLabels::Palette = {{
    {"Red", "#e04848"},
    {"Orange", "#f08c2c"},
    {"Yellow", "#e8c832"},
    {"Green", "#3cb45a"},
    {"Blue", "#3c8ce6"},
    {"Purple", "#a05ad2"},
}};

QString NoteLabels::Hex(int Label)
{
    // Labels count from 1, so label 1 is Palette[0].
    return Valid(Label) ? QString::fromLatin1(Palette[size_t(Label - 1)].Hex) : QString();
}

QString NoteLabels::DefaultName(int Label)
{
    return Valid(Label) ? QString::fromLatin1(Palette[size_t(Label - 1)].DefaultName) : QString();
}

QString NoteLabels::SettingName(int Label)
{
    return QStringLiteral("NoteLabelName%1").arg(Label);
}

QString NoteLabels::Name(const TDataList *Settings, int Label)
{
    if (!Valid(Label))
        return QString();
    const QString stored = Settings ? Settings->GetString(SettingName(Label)).trimmed() : QString();
    return stored.isEmpty() ? DefaultName(Label) : stored;
}

void NoteLabels::Rename(TDataList &Settings, int Label, const QString &Name)
{
    if (!Valid(Label))
        return;
    QString clean;
    // Characters below 0x20 and DEL are dropped before trimming, so a pasted line break cannot
    // enter the setting.
    for (const QChar c : Name)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            clean += c;
    clean = clean.trimmed().left(MaxNameLength);
    // A name equal to the default is stored empty, so the label keeps following the default, just
    // as a blank name does.
    Settings.SetString(SettingName(Label), clean == DefaultName(Label) ? QString() : clean);
}

} // namespace cr
