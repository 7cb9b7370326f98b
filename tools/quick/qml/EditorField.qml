// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// One field of the contact editor under its label: a line, or several lines for a text
// or a list of values, one value a line.
ColumnLayout {
    id: field

    property string label
    property bool multiLine: false
    // A list field gives and takes its values as a list, one a line.
    property bool isList: false
    property var value

    function load(given) {
        editor.text = isList ? (given || []).join("\n") : (given || "")
    }
    function edited() {
        return isList ? editor.text.split("\n").map(line => line.trim()).filter(line => line !== "") : editor.text.trim()
    }

    Layout.fillWidth: true
    spacing: 2

    Label {
        text: field.label
        opacity: 0.7
    }
    TextArea {
        id: editor
        objectName: field.objectName + "Editor"
        Layout.fillWidth: true
        Layout.minimumHeight: 40
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        // A single line takes no line breaks; Return saves the form instead.
        Keys.onReturnPressed: event => event.accepted = !field.multiLine && !field.isList
        Keys.onEnterPressed: event => event.accepted = !field.multiLine && !field.isList
        background: Rectangle {
            border.color: editor.activeFocus ? editor.palette.highlight : editor.palette.mid
            color: editor.palette.base
        }
    }
}
