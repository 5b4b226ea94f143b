#pragma once
// KQHostAction: the numbered actions the library sends to the host, one row a line, with
// the channel each travels on (void, callback or string) and what the text carries.
// The host answers a callback action later with the same number.

enum KQHostAction {
    KQHostActionOpenURL = 1,                        // void: the link
    KQHostActionSendEMail = 2,                      // void: address|subject|body|attachment
    KQHostActionMessageYesNo = 3,                   // callback: the text, or title|message
    KQHostActionAlbumFolder = 5,                    // string: a subfolder name; the album folder path
    KQHostActionMessage = 7,                        // callback: the text, or title|message
    KQHostActionUploadPhoto = 8,                    // void: c|a|b
    KQHostActionShowBanner = 12,                    // void: type,x,y,width,height,ad id,offset x,offset y
    KQHostActionHideBanner = 13,                    // void: empty
    KQHostActionStartUpFinished = 14,               // void: empty (the splash)
    KQHostActionQuitPrompt = 16,                    // void: empty (the menu and back keys)
    KQHostActionAlbumFileSaved = 17,                // void: the saved file path
    KQHostActionFeedbackText = 18,                  // string: empty; a text for the feedback mail
    KQHostActionShowMoreGameButton = 19,            // void: x,y,width,height,character,folder,name
    KQHostActionHideMoreGameButton = 20,            // void: empty
    KQHostActionUpdateMoreGameData = 21,            // void: folder,flag,app id
    KQHostActionCheckRatingOnStartup = 22,          // void: a,b,url,flag
    KQHostActionPromptForRating = 23,               // void: a,b,url,flag
    KQHostActionSetMoreGameFolder = 24,             // void: the folder
    KQHostActionShowMoreGameDialog = 25,            // void: a,b
    KQHostActionMessage3Button = 27,                // callback: the text, or title|message|b1|b2|b3
    KQHostActionFolderListing = 28,                 // string: folder|suffix; the listing
    KQHostActionAwardDialog = 29,                   // void: a|b
    KQHostActionARCamera = 30,                      // callback: name|f1|f2|f3|f4|f5|extra
    KQHostActionInterstitial = 31,                  // void: the location number
    KQHostActionBackPressed = 32,                   // string: empty; "1..." when handled
    KQHostActionDeviceType = 33,                    // string: empty; the device type
    KQHostActionAlbumSaveFinished = 34,             // void: empty
    KQHostActionIsAdsVisible = 36,                  // string: empty; "Y" when visible
    KQHostActionTemporaryFolderPath = 40,           // string: empty; the temporary folder path
    KQHostActionPrepareAdsFullScreen = 41,          // void: the ad id
    KQHostActionShowAdsFullScreen = 42,             // void: empty
    KQHostActionAnalyticsEvent = 43,                // void: name,argument,...
    KQHostActionTalkingStartRecord = 45,            // callback: a,b,c,flag,d
    KQHostActionTalkingStopRecord = 46,             // void: empty
    KQHostActionTalkingStartPlayLast = 47,          // callback: x
    KQHostActionTalkingStopPlaying = 48,            // void: flag
    KQHostActionClearLocalNotifications = 49,       // void: empty
    KQHostActionAddLocalNotification = 50,          // void: message|seconds|flag|extra
    KQHostActionIsAdsReallyVisible = 57,            // string: empty; "Y" when visible
    KQHostActionForParentDialog = 63,               // void: a|b
    KQHostActionIsNetworkAvailable = 64,            // string: empty; "Y" when available
    KQHostActionPlatformStoreName = 78,             // string: empty; the store name
    KQHostActionIsMoreGameEnabled = 79,             // string: empty; "0" when disabled
    KQHostActionSystemUptime = 80,                  // string: empty; an integer
    KQHostActionMoreGameDialogClickCallback = 83,   // void: flag
    KQHostActionRateClickCallback = 86,             // void: flag
    KQHostActionMoreGameEventCallback = 89,         // void: empty; more-games events follow
    KQHostActionPlayVideo = 90,                     // callback: file|extra|rectangle|rectangle
    KQHostActionShowOfferwall = 92,                 // void: empty
    KQHostActionIsOfferwallReady = 93,              // string: empty; "1" when ready
    KQHostActionCheckOfferwallRewardOnStartup = 96, // void: empty
    KQHostActionChartboostParentControl = 97,       // void: empty
    KQHostActionAdsSize = 102,                      // string: the banner type; {width,height}
    KQHostActionIsWifiNetworkAvailable = 104,       // string: empty; "Y" when available
    KQHostActionVerificationDialog = 108,           // void: n
};
