// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import org.vantor.people 1.0
import LumoPeopleQuick 1.0

// One person: photo, name, e-mail addresses and phone numbers, what can be done with
// them, and its contacts, each to edit, delete or take out of the person.
Page {
    id: page

    property string personUri
    // Whether any data source has listed the person; the page of an unknown one says so.
    property bool known: true

    // The person's values that PersonData gives only on request, read again on every change.
    property var emails: []
    property var phoneNumbers: []
    property var details: ({})
    property bool hasPhoto: false
    property var contactUris: []
    // What the last change of the person could not do, shown until the next one.
    property string failure
    // Asked for with the page, done once it has come in: "edit" or "delete" its one contact.
    property string initialAction
    StackView.onActivated: {
        const action = initialAction
        initialAction = ""
        if (contactUris.length !== 1)
            return
        if (action === "edit")
            editor.start(contactUris[0])
        else if (action === "delete")
            deleteConfirmation.ask(contactUris[0])
    }

    function customProperty(key) {
        return personData.person ? personData.person.contactCustomProperty(key) : undefined
    }
    // Each value once: e-mail addresses whatever their case, phone numbers whatever their separators.
    function distinct(values, key) {
        const seen = {}
        return Array.from(values || []).map(value => String(value).trim()).filter(value => {
            const k = key(value)
            if (value === "" || seen[k])
                return false
            seen[k] = true
            return true
        })
    }
    function texts(key) {
        const value = customProperty(key)
        if (value === undefined || value === null)
            return []
        // A list comes as a sequence of Qt's, which is no JavaScript array.
        return distinct(typeof value === "string" ? [value] : value, value => value)
    }
    function refresh() {
        emails = distinct(customProperty("all-email"), value => value.toLowerCase())
        phoneNumbers = distinct(customProperty("all-phoneNumber"), value => value.replace(/[^+0-9]/g, ""))
        details = {
            organization: texts("organization"),
            title: texts("title"),
            birthday: texts("birthday"),
            groups: texts("all-groups"),
            chat: texts("all-impp"),
            note: texts("note"),
        }
        hasPhoto = customProperty("picture") !== undefined
        contactUris = personData.person ? editing.contactsOf(page.personUri) : []
    }
    // Through the person's action for the address, as its button does.
    function openAddress(address) {
        for (let row = 0; row < actions.count; ++row) {
            if (String(actions.data(actions.index(row, 0))).endsWith(address)) {
                actions.triggerAction(row)
                return
            }
        }
        failure = qsTr("Nothing can open “%1”.").arg(address)
    }
    function unmerge(uri) {
        if (!editing.unmerge(uri)) {
            failure = qsTr("The person database refused to take the contact out of the person.")
            return
        }
        page.StackView.view.pop()
    }
    // Dissolves the stored person: each of its contacts is a person of its own again.
    function separate() {
        if (!editing.separate(page.personUri)) {
            failure = qsTr("The person database refused to separate the contacts.")
            return
        }
        page.StackView.view.pop()
    }
    function deleteContact(uri) {
        if (!PersonPluginManager.deleteContact(uri)) {
            failure = qsTr("The address book refused to delete the contact.")
            return
        }
        failure = ""
        if (contactUris.length <= 1)
            page.StackView.view.pop()
    }

    ContactEditing {
        id: editing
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
            TouchToolButton {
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
            TouchToolButton {
                objectName: "personMoreButton"
                text: "⋮"
                visible: page.known && page.contactUris.length > 0
                onClicked: personMenu.open()

                Menu {
                    id: personMenu
                    y: parent.height
                    // A person of several contacts is edited and deleted contact by contact, below.
                    readonly property bool single: page.contactUris.length === 1 && editing.isEditable(page.contactUris[0])
                    MenuItem {
                        objectName: "pageEditItem"
                        text: qsTr("Edit…")
                        enabled: personMenu.single
                        onTriggered: editor.start(page.contactUris[0])
                    }
                    MenuItem {
                        objectName: "pageDeleteItem"
                        text: qsTr("Delete…")
                        enabled: personMenu.single
                        onTriggered: deleteConfirmation.ask(page.contactUris[0])
                    }
                    MenuItem {
                        objectName: "pageSeparateItem"
                        text: qsTr("Separate all contacts")
                        enabled: page.contactUris.length > 1
                        onTriggered: page.separate()
                    }
                }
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

            Label {
                objectName: "actionFailure"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                visible: page.failure !== ""
                text: page.failure
                textFormat: Text.PlainText
                color: "firebrick"
                wrapMode: Text.Wrap
            }

            DetailList {
                objectName: "emails"
                title: qsTr("E-mail")
                values: page.emails
                linked: true
                onActivated: value => page.openAddress(value)
            }
            DetailList {
                objectName: "phoneNumbers"
                title: qsTr("Phone")
                values: page.phoneNumbers
                linked: true
                onActivated: value => page.openAddress(value)
            }
            DetailList {
                objectName: "chatAddresses"
                title: qsTr("Chat")
                values: page.details.chat || []
                linked: true
                onActivated: value => page.openAddress(value)
            }
            DetailList {
                objectName: "organization"
                title: qsTr("Organization")
                values: page.details.organization || []
            }
            DetailList {
                objectName: "jobTitle"
                title: qsTr("Title")
                values: page.details.title || []
            }
            DetailList {
                objectName: "birthday"
                title: qsTr("Birthday")
                values: page.details.birthday || []
            }
            DetailList {
                objectName: "groups"
                title: qsTr("Groups")
                values: page.details.groups || []
            }
            DetailList {
                objectName: "note"
                title: qsTr("Note")
                values: page.details.note || []
            }

            Flow {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 8
                Repeater {
                    model: actions
                    TouchButton {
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

            Label {
                Layout.leftMargin: 16
                text: qsTr("Contacts")
                font.bold: true
                opacity: 0.7
                visible: page.contactUris.length > 0
            }
            Repeater {
                model: page.contactUris
                RowLayout {
                    id: contactRow
                    objectName: "contactRow"
                    property string contactUri: modelData
                    readonly property bool editable: editing.isEditable(modelData)
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 8

                    Label {
                        Layout.fillWidth: true
                        text: editing.label(contactRow.contactUri)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    TouchToolButton {
                        objectName: "editContactButton"
                        text: qsTr("Edit")
                        visible: contactRow.editable
                        onClicked: editor.start(contactRow.contactUri)
                    }
                    TouchToolButton {
                        objectName: "unmergeContactButton"
                        text: qsTr("Unmerge")
                        visible: page.contactUris.length > 1
                        onClicked: page.unmerge(contactRow.contactUri)
                    }
                    TouchToolButton {
                        objectName: "deleteContactButton"
                        text: qsTr("Delete")
                        visible: contactRow.editable
                        onClicked: deleteConfirmation.ask(contactRow.contactUri)
                    }
                }
            }
        }
    }

    ContactEditorDialog {
        id: editor
    }

    Dialog {
        id: deleteConfirmation
        objectName: "deleteConfirmation"
        property string contactUri
        function ask(uri) {
            contactUri = uri
            open()
        }
        title: qsTr("Delete contact")
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(parent.width - 32, 360)
        onAccepted: page.deleteContact(contactUri)

        contentItem: Label {
            objectName: "deleteQuestion"
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: qsTr("Delete “%1” from its address book? This cannot be undone.").arg(editing.label(deleteConfirmation.contactUri))
        }
        footer: DialogButtonBox {
            TouchButton {
                objectName: "confirmDeleteButton"
                text: qsTr("Delete")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            TouchButton {
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}
