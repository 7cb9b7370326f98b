// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick 2.15
import QtTest 1.2
import org.vantor.people 1.0

TestCase {
    name: "PersonData"

    PersonData {
        id: ann
        personUri: "orvel://1"
    }

    PersonData {
        id: follower
    }

    Text {
        id: nameLabel
        text: ann.person ? ann.person.name : ""
    }

    SignalSpy {
        id: personChanged
        target: follower
        signalName: "personChanged"
    }

    SignalSpy {
        id: avatarChanged
        target: follower
        signalName: "photoImageProviderUriChanged"
    }

    function init() {
        follower.personUri = ""
        personChanged.clear()
        avatarChanged.clear()
    }

    function test_person() {
        verify(ann.person !== null)
        compare(ann.person.name, "Ann")
        compare(ann.person.isEditable, false)
        compare(ann.person.presenceIconName, "user-offline")
        compare(ann.person.contactCustomProperty("name"), "Ann")
        compare(ann.person.setContactCustomProperty("name", "Anna"), false)
        compare(nameLabel.text, "Ann")
    }

    function test_bindingsFollowThePerson() {
        verify(testSource.setName("test:ann", "Annie"))
        compare(ann.person.name, "Annie")
        compare(nameLabel.text, "Annie")
        verify(testSource.setName("test:ann", "Ann"))
        compare(nameLabel.text, "Ann")
    }

    function test_avatarUri() {
        var uri = ann.photoImageProviderUri
        var again = ann.photoImageProviderUri
        compare(uri.split("#")[0], "image://orvel-avatar/" + Qt.btoa("orvel://1"))
        compare(again.split("#")[0], uri.split("#")[0])
        verify(/^[0-9]+$/.test(uri.split("#")[1]), uri)
    }

    function test_personUri_data() {
        return [
            { tag: "person", uri: "orvel://1", name: "Ann", editable: false },
            { tag: "contact of a person", uri: "test:ann2", name: "Ann", editable: false },
            { tag: "lone editable contact", uri: "test:bob", name: "Bob", editable: true },
            { tag: "garbage", uri: "\u0000:/?#", name: "", editable: false },
        ]
    }

    function test_personUri(data) {
        follower.personUri = data.uri
        compare(personChanged.count, 1)
        compare(avatarChanged.count, 1)
        compare(follower.person.name, data.name)
        compare(follower.person.isEditable, data.editable)
        follower.personUri = data.uri
        compare(personChanged.count, 1)
        follower.personUri = ""
        compare(follower.person, null)
        compare(personChanged.count, 2)
        compare(avatarChanged.count, 2)
    }

    function test_quickSuccession() {
        var uris = ["orvel://1", "", "test:bob", "test:bob", "nosource:x", "test:ann2"]
        for (var round = 0; round < 50; ++round) {
            for (var i = 0; i < uris.length; ++i)
                follower.personUri = uris[i]
        }
        compare(follower.person.name, "Ann")
        compare(personChanged.count, 50 * 5)
        compare(avatarChanged.count, 50 * 5)
    }
}
