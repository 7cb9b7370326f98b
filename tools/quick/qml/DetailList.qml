// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// A labelled row of a person's values, such as its e-mail addresses, each once, as
// selectable text that wraps rather than widens the page; nothing when it has none. The
// values of a linked row are links that emit activated().
ColumnLayout {
    id: details

    property string title
    property var values: []
    property bool linked: false

    signal activated(string value)

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    Layout.fillWidth: true
    Layout.leftMargin: 16
    Layout.rightMargin: 16
    visible: values.length > 0
    spacing: 2

    Label {
        id: titleLabel
        text: details.title
        font.bold: true
        opacity: 0.7
    }
    Repeater {
        model: details.values
        TextEdit {
            objectName: details.objectName + "Value"
            Layout.fillWidth: true
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
            color: titleLabel.color
            selectionColor: titleLabel.palette.highlight
            selectedTextColor: titleLabel.palette.highlightedText
            // A link shows the value as written: its markup is escaped, and its index is the target.
            textFormat: details.linked ? TextEdit.RichText : TextEdit.PlainText
            text: details.linked ? "<a href=\"%1\">%2</a>".arg(index).arg(details.escaped(modelData)) : modelData
            onLinkActivated: link => details.activated(details.values[parseInt(link)])
        }
    }
}
