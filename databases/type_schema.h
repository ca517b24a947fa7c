#pragma once
// The two kinds of type table: their files, fields, and the boxes of the
// editors that show them. Field names are the column names of table VOK.

#include <QString>

#include <vector>

namespace korvane::databases {

enum class TypeKind { Motor, Drive };

struct NumberField {
    QString name;       // column of table VOK, also the key in the device's file
    int box = 0;        // index of the editor's box
    QString label;
    QString unit;
    int decimals = 0;   // shown with this many decimals
    QString group;      // heading above the box in the editor; empty: the left column
};

struct TypeSchema {
    TypeKind kind = TypeKind::Motor;
    QString noun;            // "Motor" or "Drive", as the messages name the kind
    QString databaseFile;    // in the data folder
    QString deviceFile;      // the working copy of the device's file
    std::int32_t deviceFileKey = 0;   // object key of the device's file
    std::vector<NumberField> numbers;  // in the order a copy takes them
    int typeBox = 0;
    int descriptionBox = 0;
    int boxCount = 0;

    // The field of a number box, nullptr for the type and description boxes.
    const NumberField* numberOfBox(int box) const;
    const NumberField* number(const QString& name) const;
    int numberIndex(const QString& name) const;   // -1 when there is none
};

const TypeSchema& motorSchema();
const TypeSchema& driveSchema();
const TypeSchema& schemaOf(TypeKind kind);

} // namespace korvane::databases
