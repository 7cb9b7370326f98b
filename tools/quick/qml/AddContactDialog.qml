import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import org.vantor.people 1.0

// The form that adds a contact to the first address book that takes new ones.
Dialog {
    id: dialog

    property string failure

    function start() {
        name.clear()
        email.clear()
        phoneNumber.clear()
        failure = ""
        open()
    }
    function submit() {
        if (name.text.trim() !== "")
            accept()
    }
    function contact() {
        const properties = {name: name.text.trim()}
        if (email.text.trim() !== "")
            properties.email = email.text.trim()
        if (phoneNumber.text.trim() !== "")
            properties.phoneNumber = phoneNumber.text.trim()
        return properties
    }

    title: qsTr("Add contact")
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent.width - 32, 360)
    standardButtons: Dialog.Save | Dialog.Cancel
    onOpened: name.forceActiveFocus()
    Component.onCompleted: standardButton(Dialog.Save).enabled = Qt.binding(() => name.text.trim() !== "")

    // A contact no address book takes leaves the form open, filled in, saying so.
    onAccepted: {
        if (PersonPluginManager.addContact(contact()))
            return
        failure = qsTr("No address book took the contact.")
        open()
    }

    ColumnLayout {
        anchors.fill: parent

        TextField {
            id: name
            objectName: "newContactName"
            Layout.fillWidth: true
            placeholderText: qsTr("Name")
            onAccepted: dialog.submit()
        }
        TextField {
            id: email
            objectName: "newContactEmail"
            Layout.fillWidth: true
            placeholderText: qsTr("E-mail")
            inputMethodHints: Qt.ImhEmailCharactersOnly
            onAccepted: dialog.submit()
        }
        TextField {
            id: phoneNumber
            objectName: "newContactPhoneNumber"
            Layout.fillWidth: true
            placeholderText: qsTr("Phone")
            inputMethodHints: Qt.ImhDialableCharactersOnly
            onAccepted: dialog.submit()
        }
        Label {
            Layout.fillWidth: true
            visible: dialog.failure !== ""
            text: dialog.failure
            color: "firebrick"
            wrapMode: Text.Wrap
        }
    }
}
