// Kinds, states and option records of the in-memory tables, with the names
// the application uses for them.
#pragma once

// Kind of the values a column or field holds.
enum TFieldType {
    ftUnknown,
    ftString,         // 8-bit text (one character per byte of the ANSI code page)
    ftWideString,     // Unicode text of variable width
    ftFixedChar,      // 8-bit text of a fixed width
    ftFixedWideChar,  // Unicode text of a fixed width
    ftInteger,        // 32-bit signed integer
    ftLargeint,       // 64-bit signed integer
    ftAutoInc,        // auto-increment 32-bit integer
    ftSingle,         // single-precision floating point
    ftFloat,          // double-precision floating point
    ftBlob,           // binary large object (bytes)
};

// Where a field's value comes from.
enum TFieldKind {
    fkData,        // a column of the table's rows
    fkCalculated,  // computed by the table's OnCalcFields callback for each row read
};

enum TDataSetState {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsCalcFields,  // inside OnCalcFields
};

// File format of a saved table; sfAuto picks it by the file name's extension.
// Only JSON is written here (see docs/memtable-json.md).
enum TFDStorageFormat { sfAuto, sfJSON, sfBinary, sfXML };

enum TFDFetchMode { fmOnDemand, fmAll, fmManual };

struct TFDFetchOptions {
    TFDFetchMode Mode = fmAll;
};

struct TFDResourceOptions {
    bool SilentMode = true;
    bool Persistent = false;
};

struct TFDUpdateOptions {
    bool CheckRequired = false;
    bool AutoCommitUpdates = true;
};

inline bool IsTextType(TFieldType t) {
    return t == ftString || t == ftWideString || t == ftFixedChar || t == ftFixedWideChar;
}
inline bool IsAnsiTextType(TFieldType t) { return t == ftString || t == ftFixedChar; }
inline bool IsIntegerType(TFieldType t) { return t == ftInteger || t == ftLargeint || t == ftAutoInc; }
inline bool IsFloatType(TFieldType t) { return t == ftSingle || t == ftFloat; }
inline bool IsFixedWidthType(TFieldType t) { return t == ftFixedChar || t == ftFixedWideChar; }

// Name of a kind as messages and saved files show it.
inline const char* FieldTypeName(TFieldType type) {
    switch (type) {
    case ftString: return "String";
    case ftWideString: return "WideString";
    case ftFixedChar: return "FixedChar";
    case ftFixedWideChar: return "FixedWideChar";
    case ftInteger: return "Integer";
    case ftLargeint: return "Largeint";
    case ftAutoInc: return "AutoInc";
    case ftSingle: return "Single";
    case ftFloat: return "Float";
    case ftBlob: return "Blob";
    default: return "Unknown";
    }
}
