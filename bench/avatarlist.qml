// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick 2.15
import org.vantor.people 1.0

// A list of avatars and names over the context property "people": a persons model, or
// any model with the roles "display" and "photoImageProviderUri" (an image URL). The
// context property "cacheAvatars" says whether images keep what they load.
ListView {
    width: 480
    height: 800
    model: people
    delegate: Row {
        height: 40
        spacing: 8
        Image {
            width: 32
            height: 32
            sourceSize: Qt.size(32, 32)
            cache: cacheAvatars
            source: model.photoImageProviderUri
        }
        Text {
            text: model.display
        }
    }
}
