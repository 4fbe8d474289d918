#pragma once
// The one place where a value from outside (Info.plist strings, file names, typed
// fields, table cells, dropped entries) becomes a record field: a TAB, CR, LF or any
// other C0 control would shift or split a record, so each becomes a space.
#include <QString>
#include <QStringList>

#include <optional>

QString cleanField(const QString& value);
QStringList cleanFields(const QStringList& values);

// A result file name built from typed fields, made safe to join to its folder: "/",
// NUL and other control characters become "_"; absent when nothing usable is left
// ("", "." or "..").
std::optional<QString> safeResultFileName(const QString& name);
