// The station's page: its WebSocket, the picture and the keys.
'use strict';
