#pragma once
// The evidence images of an investigation: JPEG pictures in the per-PC result folder,
// named "회사_사용자_PC_프로그램.jpg", found for each PC by its "company_user" key.
#include "data/Table.h"

#include <QString>
#include <QStringList>

namespace evidence {

// Every file below `folder` (sub-folders included) whose extension in lower case is
// "jpg", as paths relative to `folder`, in ascending order. Symbolic links are neither
// followed nor listed.
QStringList jpegFiles(const QString& folder);

// "GROUP_NAME_USER_NAME" of every "#USERINFO" record, each distinct key once, in
// record order.
QStringList userKeys(const Table& users);

// The images of `relativePaths` whose path begins with one of the PCs' keys, each once,
// in the order given.
QStringList imagesOfUsers(const QStringList& relativePaths, const Table& users);

// An image's reference from a page in the same folder: each path segment percent-encoded,
// so any name (spaces, "#", Hangul) reaches the file.
QString pageReference(const QString& relativePath);

} // namespace evidence
