#pragma once

#include <QByteArray>

class QTextDocument;

// Qt's OpenDocument writer gives every paragraph of a table cell a cell of its own and leaves out
// the places that merged cells cover, so a cell with two paragraphs shifts its row. Rewrites the
// tables in AOdt, the package written from ADocument, so that each cell holds all its paragraphs
// (and nested tables) and covered places are marked. False, with AOdt unchanged, when the package
// is not one the writer makes.
bool FixOdfTables(const QTextDocument &ADocument, QByteArray &AOdt);
