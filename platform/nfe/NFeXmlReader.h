// Reads NF-e documents out of XML text into the component's document list.
#pragma once

#include <QByteArray>
#include <QString>

class TNotasFiscais;

class NFeXmlReader {
public:
    // True when the text holds a closing tag of an "NFe" element
    // ("</NFe>", also with a namespace prefix or blanks before the ">").
    static bool HasClosingNFeTag(const QByteArray& bytes);
    // Parses the text and appends one document per outermost "NFe" element
    // (matched by local name) in document order. Raises as
    // TNotasFiscais::LoadFromFile says.
    static void ReadDocuments(const QByteArray& bytes, const QString& sourceName, TNotasFiscais& list);
    // The same from the text's document tree; ReadDocuments streams the text
    // instead whenever the stream gives the same answers.
    static void ReadDocumentsFromTree(const QByteArray& bytes, const QString& sourceName, TNotasFiscais& list);
};
