// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick 2.15
import QtTest 1.2
import org.vantor.people 1.0

TestCase {
    name: "Types"

    function createdObject(type) {
        return Qt.createQmlObject("import org.vantor.people 1.0\n" + type + " {}", this, "created.qml")
    }

    function refusal(type) {
        try {
            var object = createdObject(type)
            object.destroy()
        } catch (error) {
            return error.qmlErrors.map(function (e) { return e.message }).join("\n")
        }
        return ""
    }

    function test_creatable_data() {
        return [
            { tag: "PersonsModel", type: "PersonsModel", property: "isInitialized" },
            { tag: "PersonsSortFilterProxyModel", type: "PersonsSortFilterProxyModel", property: "requiredProperties" },
            { tag: "PersonActions", type: "PersonActions", property: "count" },
            { tag: "PersonData", type: "PersonData", property: "photoImageProviderUri" },
        ]
    }

    function test_creatable(data) {
        var object = createdObject(data.type)
        verify(object !== null)
        verify(data.property in object)
        object.destroy()
    }

    function test_uncreatable_data() {
        return [
            { tag: "ActionType", type: "ActionType", reason: "You cannot create ActionType" },
            { tag: "Orvel", type: "Orvel", reason: "Access to enums & flags only" },
            { tag: "PersonPluginManager", type: "PersonPluginManager", reason: "" },
        ]
    }

    function test_uncreatable(data) {
        var message = refusal(data.type)
        verify(message !== "", "created " + data.type)
        verify(message.indexOf(data.reason) !== -1, message)
    }

    function test_actionKinds_data() {
        return [
            { tag: "TextChatAction", kind: "TextChatAction", value: 0 },
            { tag: "AudioCallAction", kind: "AudioCallAction", value: 1 },
            { tag: "VideoCallAction", kind: "VideoCallAction", value: 2 },
            { tag: "SendEmailAction", kind: "SendEmailAction", value: 3 },
            { tag: "SendFileAction", kind: "SendFileAction", value: 4 },
            { tag: "OtherAction", kind: "OtherAction", value: 100 },
        ]
    }

    function test_actionKinds(data) {
        verify(ActionType[data.kind] === data.value, "ActionType." + data.kind + " is " + ActionType[data.kind])
        verify(Orvel[data.kind] === data.value, "Orvel." + data.kind + " is " + Orvel[data.kind])
    }

    function test_otherActionIs100() {
        verify(ActionType.OtherAction === 100)
        verify(Orvel.OtherAction === 100)
    }

    function test_pluginManagerIsOneObject() {
        verify(PersonPluginManager !== null)
        verify(PersonPluginManager === PersonPluginManager)
        var again = Qt.createQmlObject("import QtQml 2.15\nimport org.vantor.people 1.0\nQtObject { property var manager: PersonPluginManager }",
                                       this, "manager.qml")
        verify(again.manager === PersonPluginManager)
        again.destroy()
    }

    function test_pluginManagerAddsAndDeletesContacts() {
        compare(PersonPluginManager.addContact({}), false)
        compare(PersonPluginManager.deleteContact(""), false)
        compare(PersonPluginManager.deleteContact("test:nobody"), false)
        compare(testSource.contactUris(), ["test:ann", "test:ann2", "test:bob"])
        compare(PersonPluginManager.addContact({ name: "Zed" }), true)
        compare(testSource.contactUris(), ["test:Zed", "test:ann", "test:ann2", "test:bob"])
        compare(PersonPluginManager.deleteContact("test:Zed"), true)
        compare(testSource.contactUris(), ["test:ann", "test:ann2", "test:bob"])
        // Into the source named only.
        compare(PersonPluginManager.addContact({ name: "Yan" }, "nowhere"), false)
        compare(testSource.contactUris(), ["test:ann", "test:ann2", "test:bob"])
        compare(PersonPluginManager.addContact({ name: "Yan" }, "test"), true)
        compare(testSource.contactUris(), ["test:Yan", "test:ann", "test:ann2", "test:bob"])
        compare(PersonPluginManager.deleteContact("test:Yan"), true)
    }
}
