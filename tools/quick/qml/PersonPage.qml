import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import org.vantor.people 1.0

// One person: photo, name, e-mail addresses and phone numbers, and what can be done
// with them.
Page {
    id: page

    property string personUri
    // Whether any data source has listed the person; the page of an unknown one says so.
    property bool known: true

    // The person's values that PersonData gives only on request, read again on every change.
    property var emails: []
    property var phoneNumbers: []
    property bool hasPhoto: false

    function customProperty(key) {
        return personData.person ? personData.person.contactCustomProperty(key) : undefined
    }
    function refresh() {
        emails = customProperty("all-email") || []
        phoneNumbers = customProperty("all-phoneNumber") || []
        hasPhoto = customProperty("picture") !== undefined
    }

    PersonData {
        id: personData
        personUri: page.personUri
        onPersonChanged: page.refresh()
    }
    Connections {
        target: personData.person
        function onDataChanged() { page.refresh() }
    }
    PersonActions {
        id: actions
        personUri: page.personUri
    }
    Component.onCompleted: refresh()

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                text: qsTr("‹ Back")
                onClicked: page.StackView.view.pop()
            }
            Label {
                Layout.fillWidth: true
                text: personData.person ? personData.person.name : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.bold: true
            }
        }
    }

    Label {
        objectName: "unknownPersonNote"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: !page.known
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: qsTr("No person “%1”.").arg(page.personUri)
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        visible: page.known

        ColumnLayout {
            width: parent.width
            spacing: 6

            Avatar {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                implicitWidth: 120
                implicitHeight: 120
                source: page.hasPhoto ? personData.photoImageProviderUri : ""
                name: personData.person ? personData.person.name : ""
            }
            Label {
                objectName: "personName"
                Layout.fillWidth: true
                Layout.bottomMargin: 12
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: personData.person ? personData.person.name : ""
                font.pixelSize: 24
            }

            DetailList {
                objectName: "emails"
                title: qsTr("E-mail")
                values: page.emails
            }
            DetailList {
                objectName: "phoneNumbers"
                title: qsTr("Phone")
                values: page.phoneNumbers
            }

            Flow {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 8
                Repeater {
                    model: actions
                    Button {
                        id: button
                        objectName: "action"
                        text: model.display
                        onClicked: actions.triggerAction(index)
                        // The text names an address of the person, shown as written.
                        contentItem: Label {
                            text: button.text
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }
}
