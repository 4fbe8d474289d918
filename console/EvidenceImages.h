#pragma once
// The evidence images of an investigation: JPEG pictures in the per-PC result folder,
// named "회사_사용자_PC_프로그램.jpg", found for each PC by its "company_user" key.
#include "data/Table.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace evidence {

// Every file below `folder` (sub-folders included) whose extension in lower case is
// "jpg", as paths relative to `folder`, in ascending order. Symbolic links are neither
// followed nor listed.
QStringList jpegFiles(const QString& folder);
// The same walk, each file handed to `found` as it is met (in no order); stops early
// when `found` answers false. Answers the number of files found.
qsizetype walkJpegFiles(const QString& folder, const std::function<bool(const QString& relativePath)>& found);

// "GROUP_NAME_USER_NAME" of every "#USERINFO" record, each distinct key once, in
// record order.
QStringList userKeys(const Table& users);

// The images of `relativePaths` whose path begins with one of the PCs' keys, each once,
// in the order given.
QStringList imagesOfUsers(const QStringList& relativePaths, const Table& users);
// Whether `relativePath` begins with one of `keys` (userKeys).
bool isImageOfUsers(const QString& relativePath, const QStringList& keys);

// An image's reference from a page in the same folder: each path segment percent-encoded,
// so any name (spaces, "#", Hangul) reaches the file.
QString pageReference(const QString& relativePath);

} // namespace evidence
