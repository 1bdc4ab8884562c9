// The browser platform's one screen device, for the page's entry points.
// Main thread of the page only.
#pragma once

class WebVideoDevice;

WebVideoDevice& TheWebVideo();
