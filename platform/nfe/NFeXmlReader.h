// Reads NF-e documents out of XML text into the component's document list.
#pragma once

#include <QByteArray>
#include <QString>

class NFeStreamReading;
class TNotasFiscais;

class NFeXmlReader {
public:
    // True when the text holds a closing tag of an "NFe" element
    // ("</NFe>", also with a namespace prefix or blanks before the ">").
    static bool HasClosingNFeTag(const QByteArray& bytes);
    // Parses the text and appends one document per outermost "NFe" element
    // (matched by local name) in document order. Raises as
    // TNotasFiscais::LoadFromFile says.
    // `readAlong`, when it covers the text (NFeStreamReading::Covers), stands
    // for the parse: the outcome is the same.
    static void ReadDocuments(const QByteArray& bytes, const QString& sourceName, TNotasFiscais& list,
                              const NFeStreamReading* readAlong = nullptr);
    // The same from the text's document tree; ReadDocuments streams the text
    // instead whenever the stream gives the same answers.
    static void ReadDocumentsFromTree(const QByteArray& bytes, const QString& sourceName, TNotasFiscais& list);
};
