import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// A titled list of a person's values, such as its e-mail addresses; nothing when it has none.
ColumnLayout {
    id: details

    property string title
    property var values: []

    Layout.fillWidth: true
    Layout.leftMargin: 16
    Layout.rightMargin: 16
    visible: values.length > 0
    spacing: 2

    Label {
        text: details.title
        font.bold: true
        opacity: 0.7
    }
    Repeater {
        model: details.values
        Label {
            Layout.fillWidth: true
            text: modelData
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
    }
}
